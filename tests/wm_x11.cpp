/*
 * Starts an Xvfb server that picks a free display number and writes it into a pipe, then openbox
 * on that display. Then it polls the root window until openbox has taken it. Each process is a
 * Child that is killed and reaped when its owner goes. The name found by startServer is used by
 * openbox, by the polling and by the caller, so the server must start first. OuterRectangle climbs
 * from a window to the one just under the root, under openbox the frame, and gives its geometry
 * with borders.
 */
#include "wm_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Tries each colon-separated folder in turn: "/usr/bin:/bin" tries /usr/bin (end 8), then /bin
// (start 9, end 13), and start 14 ends the loop; the <= lets the folder after the last colon be
// tried.
bool onPath(const char *program)
{
    const char *path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (::access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// A child process, ended by its own pid and waited for.
class DisplayWithWindowManager::Child
{
public:
    // Runs `argv` with DISPLAY set to `display` unless that is empty;
    // `keepFd` stays open in the child.
    Child(std::vector<std::string> argv, const std::string &display, int keepFd = -1)
    {
        // The parent keeps the pid, or -1 when fork fails, which makes started() false, and
        // returns; only the child, which gets 0, goes on to exec.
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        if (!display.empty())
            ::setenv("DISPLAY", display.c_str(), 1);
        // Clears close-on-exec so that this one descriptor survives execvp; if execvp returns,
        // _exit(127) ends the child without running exit handlers.
        if (keepFd >= 0)
            ::fcntl(keepFd, F_SETFD, 0);
        std::vector<char *> args;
        for (std::string &arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    // There is nothing to end when fork failed; otherwise waitpid reaps the child after SIGTERM so
    // it is not left a zombie.
    ~Child()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

DisplayWithWindowManager::DisplayWithWindowManager()
{
    if (!startServer())
        return;
    m_windowManager =
        std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"}, m_name);
    m_ready = m_windowManager->started() && waitForWindowManager();
}

// The window manager goes before the server it runs on.
DisplayWithWindowManager::~DisplayWithWindowManager()
{
    m_windowManager.reset();
    m_server.reset();
}

bool DisplayWithWindowManager::installed()
{
    return onPath("Xvfb") && onPath("openbox");
}

// Xvfb chooses a free display number and writes it to the pipe once it
// accepts connections.
bool DisplayWithWindowManager::startServer()
{
    // O_CLOEXEC keeps both ends out of every exec; the Child clears it only on the write end
    // handed to Xvfb.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    m_server = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp"},
        std::string(), fds[1]);
    ::close(fds[1]);
    // The parent's write end is already closed, so read returns end of file rather than blocking
    // if Xvfb exits without writing. A reply of "1\n" gives the name ":1".
    std::string number;
    char byte = 0;
    while (m_server->started() && ::read(fds[0], &byte, 1) == 1 && byte != '\n')
        number += byte;
    ::close(fds[0]);
    if (number.empty())
        return false;
    m_name = ":" + number;
    return true;
}

namespace {

bool rootHasProperty(Display *display, const char *name)
{
    // Asks for at most one long only to learn whether the property exists; type None means the
    // root lacks it.
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &data);
    if (data)
        XFree(data);
    return status == Success && type != None;
}

} // namespace

// Openbox names its check window as it takes the display, and publishes the
// work area once it manages windows.
bool DisplayWithWindowManager::waitForWindowManager() const
{
    const DisplayHandle display(XOpenDisplay(m_name.c_str()));
    if (!display)
        return false;
    // 400 tries 25 ms apart give openbox up to ten seconds.
    for (int attempt = 0; attempt < 400; ++attempt) {
        if (rootHasProperty(display.get(), "_NET_SUPPORTING_WM_CHECK") &&
            rootHasProperty(display.get(), "_NET_WORKAREA"))
            return true;
        ::usleep(25'000);
    }
    return false;
}

std::optional<QRect> OuterRectangle(unsigned long windowId)
{
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return std::nullopt;
    const Window root = DefaultRootWindow(display.get());
    Window window = windowId;
    // Climbs parent by parent and stops just below the root: a client inside an openbox frame ends
    // on the frame; None also stops it.
    for (;;) {
        Window rootReturn = None;
        Window parent = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display.get(), window, &rootReturn, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        window = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display.get(), window, &attributes))
        return std::nullopt;
    // X gives width and height without the border, so it is added on both sides: 870 wide with a
    // border of 3 gives 876.
    const int border = attributes.border_width;
    return QRect(attributes.x, attributes.y, attributes.width + 2 * border,
                 attributes.height + 2 * border);
}
