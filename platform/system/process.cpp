// Finds a process by its window title (X11) or by its executable name (/proc)
// and kills it. Windows come from the window manager's _NET_CLIENT_LIST; a
// window whose owner does not publish _NET_WM_PID cannot be traced to a
// process and is passed over.

#include "process.h"

#include "files.h"
#include "gbk.h"
#include "text_compare.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/types.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

#ifdef NORVASK_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace {

std::function<bool(const Text &)> s_terminateHook;

// The kernel keeps at most this many bytes of a process name in comm.
constexpr std::size_t kCommLength = 15;

Text procFile(pid_t pid, const char *entry)
{
    const ByteBlock bytes = ReadWholeFile("/proc/" + std::to_string(pid) + "/" + entry);
    return Text(bytes.begin(), bytes.end());
}

// A zombie is already ended; only its parent's wait is missing.
bool hasExited(pid_t pid)
{
    const Text stat = procFile(pid, "stat");
    const std::size_t close = stat.rfind(')');
    if (close == Text::npos || close + 2 >= stat.size())
        return true;
    const char state = stat[close + 2];
    return state == 'Z' || state == 'X';
}

Text executablePath(pid_t pid)
{
    Text target = ReadLinkTarget("/proc/" + std::to_string(pid) + "/exe");
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

bool executableNameMatches(pid_t pid, const Text &name)
{
    Text comm = procFile(pid, "comm");
    if (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    // A comm of full length may be a cut name; only the longer names decide.
    if (comm.size() < kCommLength && EqualIgnoringAsciiCase(comm, name))
        return true;
    const Text exe = executablePath(pid);
    if (!exe.empty() && EqualIgnoringAsciiCase(NameOfPath(exe), name))
        return true;
    const Text commandLine = procFile(pid, "cmdline");
    const Text argv0(commandLine.c_str());
    return !argv0.empty() && EqualIgnoringAsciiCase(NameOfPath(argv0), name);
}

std::vector<pid_t> processIdsAscending()
{
    std::vector<pid_t> pids;
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return pids;
    while (const dirent *entry = ::readdir(proc.get())) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && pid > 0)
            pids.push_back(static_cast<pid_t>(pid));
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// The real user of a process, from the first of the four ids on the Uid line
// of its status; nothing when it cannot be read.
std::optional<uid_t> realUserOf(pid_t pid)
{
    const Text status = procFile(pid, "status");
    const std::size_t line = status.find("\nUid:");
    if (line == Text::npos)
        return std::nullopt;
    const char *begin = status.c_str() + line + 5;
    char *end = nullptr;
    const unsigned long uid = std::strtoul(begin, &end, 10);
    if (end == begin)
        return std::nullopt;
    return static_cast<uid_t>(uid);
}

// Only a process of the user who runs the program is ours to end, even when
// the program runs with the right to end anyone's.
bool mayEnd(pid_t pid)
{
    return pid > 0 && pid != ::getpid() && realUserOf(pid) == ::getuid() && !hasExited(pid);
}

pid_t findProcessByExecutableName(const Text &name)
{
    for (const pid_t pid : processIdsAscending()) {
        if (mayEnd(pid) && executableNameMatches(pid, name))
            return pid;
    }
    return 0;
}

#ifdef NORVASK_HAVE_X11

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreer
{
    void operator()(unsigned char *data) const { XFree(data); }
};

// A window may vanish while it is being read; its BadWindow must not end the
// program, so errors are ignored while the lookup runs.
class IgnoreXErrors
{
public:
    explicit IgnoreXErrors(Display *display)
        : m_display(display), m_previous(XSetErrorHandler(&ignore))
    {
    }
    ~IgnoreXErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoreXErrors(const IgnoreXErrors &) = delete;
    IgnoreXErrors &operator=(const IgnoreXErrors &) = delete;

private:
    static int ignore(Display *, XErrorEvent *) { return 0; }
    Display *m_display;
    XErrorHandler m_previous;
};

// The items of a property of the given type: 8-bit items as chars, 32-bit
// ones as unsigned longs, the form in which Xlib hands them over.
template <typename Item>
std::vector<Item> readProperty(Display *display, Window window, Atom property, Atom type)
{
    static_assert(sizeof(Item) == 1 || std::is_same_v<Item, unsigned long>);
    constexpr int itemFormat = sizeof(Item) == 1 ? 8 : 32;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 1L << 16, False, type,
                                          &actualType, &format, &count, &remaining, &raw);
    const std::unique_ptr<unsigned char, XFreer> data(raw);
    if (status != Success || !data || actualType != type || format != itemFormat)
        return {};
    const auto *items = reinterpret_cast<const Item *>(data.get());
    return std::vector<Item>(items, items + count);
}

// WM_NAME may be Latin-1, compound text or UTF-8; Xlib converts all three.
std::string readWmName(Display *display, Window window)
{
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0)
        return {};
    const std::unique_ptr<unsigned char, XFreer> value(property.value);
    char **list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) != Success || !list)
        return {};
    std::string title = count > 0 && list[0] ? list[0] : "";
    XFreeStringList(list);
    return title;
}

std::string windowTitle(Display *display, Window window, Atom netWmName, Atom utf8)
{
    const std::vector<char> title = readProperty<char>(display, window, netWmName, utf8);
    return title.empty() ? readWmName(display, window) : std::string(title.begin(), title.end());
}

pid_t findWindowOwnerByTitle(const Text &name)
{
    const char *displayName = std::getenv("DISPLAY");
    if (displayName == nullptr || *displayName == '\0')
        return 0;
    const DisplayHandle display(XOpenDisplay(nullptr));
    if (!display)
        return 0;
    const IgnoreXErrors guard(display.get());
    const Atom clientList = XInternAtom(display.get(), "_NET_CLIENT_LIST", True);
    const Atom netWmPid = XInternAtom(display.get(), "_NET_WM_PID", True);
    if (clientList == None || netWmPid == None)
        return 0;
    const Atom netWmName = XInternAtom(display.get(), "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display.get(), "UTF8_STRING", False);
    const std::string wanted = GbkToUtf8(name);
    const Window root = DefaultRootWindow(display.get());
    for (const unsigned long window :
         readProperty<unsigned long>(display.get(), root, clientList, XA_WINDOW)) {
        if (windowTitle(display.get(), window, netWmName, utf8) != wanted)
            continue;
        const std::vector<unsigned long> pid =
            readProperty<unsigned long>(display.get(), window, netWmPid, XA_CARDINAL);
        if (!pid.empty() && pid[0] <= static_cast<unsigned long>(INT_MAX) &&
            mayEnd(static_cast<pid_t>(pid[0])))
            return static_cast<pid_t>(pid[0]);
    }
    return 0;
}

#else

pid_t findWindowOwnerByTitle(const Text &)
{
    return 0;
}

#endif

} // namespace

bool AppTerminateProcess(const Text &name)
{
    if (s_terminateHook)
        return s_terminateHook(name);
    if (name.empty())
        return false;
    pid_t pid = findWindowOwnerByTitle(name);
    if (pid == 0)
        pid = findProcessByExecutableName(name);
    return pid != 0 && ::kill(pid, SIGKILL) == 0;
}

void SetTerminateProcessHookForTest(std::function<bool(const Text &)> hook)
{
    s_terminateHook = std::move(hook);
}
