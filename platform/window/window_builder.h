#pragma once

// Builds a window and its controls from a WindowDesc. The built window owns
// every widget; controls and menu items are found by their names.

#include "ui.h"
#include "window_desc.h"

#include <memory>
#include <stdexcept>
#include <string>

// A menu item; choosing it raises EventKind::MenuChosen on it.
class MenuItem : public Control
{
public:
    using Control::Control;
    bool hasInputFocus() const override { return false; }
};

class BuiltWindow
{
public:
    virtual ~BuiltWindow() = default;
    virtual Window &window() = 0;
    // A control or menu item by name; nullptr when there is none.
    virtual Control *find(const std::string &name) = 0;

    template <typename T> T &get(const std::string &name)
    {
        auto *control = dynamic_cast<T *>(find(name));
        if (!control)
            throw std::logic_error("window has no control of that name and kind: " + name);
        return *control;
    }
};

// Builds the window hidden, at its centred place, with every control on its
// parent and page, the timers running and each tab control on its first page.
std::unique_ptr<BuiltWindow> BuildWindow(const WindowDesc &desc);
