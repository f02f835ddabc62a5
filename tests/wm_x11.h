#pragma once

// The X side of the window-manager tests, apart from the program's headers
// (whose Window is not X's): a display of the test's own with openbox on it,
// and the outer rectangle of a framed window as the X server sees it.

#include <QRect>
#include <memory>
#include <optional>
#include <string>

// An X server on a free display number with openbox managing it; both are
// this program's children and end with this object.
class DisplayWithWindowManager
{
public:
    DisplayWithWindowManager();
    ~DisplayWithWindowManager();
    DisplayWithWindowManager(const DisplayWithWindowManager &) = delete;
    DisplayWithWindowManager &operator=(const DisplayWithWindowManager &) = delete;

    // Whether Xvfb and openbox can be run at all.
    static bool installed();

    bool ready() const { return m_ready; }
    const std::string &name() const { return m_name; }

private:
    class Child;

    bool startServer();
    bool waitForWindowManager() const;

    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_windowManager;
    std::string m_name;
    bool m_ready = false;
};

// The rectangle, borders included, of the outermost window around the window
// `windowId` on the display in DISPLAY: the window manager's frame once it
// has framed it. Nothing when the window cannot be read.
std::optional<QRect> OuterRectangle(unsigned long windowId);
