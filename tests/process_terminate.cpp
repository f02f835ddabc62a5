// AppTerminateProcess against real processes: copies of /bin/sleep started
// under chosen names in a temporary folder. Names other than "Vadida.exe"
// carry this test's pid, so test programs running side by side never match
// each other's processes.

#include "process.h"

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef NORVASK_TEST_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

// For example, stem "NvKeep" with pid 4321 and the default suffix gives "NvKeep4321.exe". An empty
// suffix leaves the extension off, which DoesNothingWithoutAMatch uses to ask for a name that
// stops short.
std::string uniqueName(const std::string &stem, const std::string &suffix = ".exe")
{
    return stem + std::to_string(::getpid()) + suffix;
}

std::string procEntry(pid_t pid, const char *entry)
{
    // When the process is gone or the entry can't be opened, the stream yields nothing, so the
    // result is empty and compares unequal to any name plus newline.
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + entry, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// True when a process other than this one has `name` as its comm.
bool anotherProcessCalled(const std::string &name)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), &::closedir);
    while (const dirent *entry = ::readdir(proc.get())) {
        // Entries that aren't numbers, such as "self", give 0 from atoi and are passed over by pid
        // > 0. comm ends in a newline, hence the "\n" added to the name.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && pid != ::getpid() && procEntry(pid, "comm") == name + "\n")
            return true;
    }
    return false;
}

// The user and group "nobody": another user than the one the tests run as.
constexpr uid_t kOtherUser = 65534;

// A running copy of /bin/sleep under a chosen file name, as this test's user
// or, when given, as another user; killed and reaped when it goes out of
// scope if the test has not done so.
class SleepingProcess
{
public:
    SleepingProcess(const std::string &folder, const std::string &fileName,
                    std::optional<uid_t> user = std::nullopt)
    {
        namespace fs = std::filesystem;
        // Each name gets its own copy of the program, so the comm the kernel takes from the file
        // name at exec is that name.
        const std::string program = folder + "/" + fileName;
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        // A process of another user must be able to execute the file, so group and others get exec
        // then; otherwise only the owner may.
        fs::permissions(program,
                        user ? fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec
                             : fs::perms::owner_all);
        // The child's end of the pipe closes when exec succeeds: reading EOF
        // means the process already runs under its new name.
        int pipeFds[2];
        // When the pipe can't be made, the constructor returns with m_pid still -1. pid() then
        // reports it, and the destructor does nothing.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            // Supplementary groups and the gid change first, because after setuid the child could
            // no longer change them. 126 marks a failed switch and 127 a failed exec; either exit
            // closes the pipe, so the parent stops waiting.
            if (user &&
                (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0))
                ::_exit(126);
            // argv[0] is the copy's path. The argument 300 keeps sleep alive for five minutes, far
            // beyond the waits of at most 10 seconds used here.
            char *const args[] = {const_cast<char *>(program.c_str()), const_cast<char *>("300"),
                                  nullptr};
            ::execv(program.c_str(), args);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        char byte;
        // read returns 0 at EOF, once exec succeeded or the child exited. A read cut short by a
        // signal is retried, so the constructor returns only after that point.
        while (::read(pipeFds[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(pipeFds[0]);
    }
    ~SleepingProcess()
    {
        // Skips a failed fork and a process that wasKilled already reaped. A zombie left by
        // becomeZombie is still killed harmlessly and then reaped here.
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SleepingProcess(const SleepingProcess &) = delete;
    SleepingProcess &operator=(const SleepingProcess &) = delete;

    pid_t pid() const { return m_pid; }

    bool isRunning() const
    {
        siginfo_t info{};
        // WNOWAIT only looks, so the child stays waitable for wasKilled. With WNOHANG, si_pid
        // keeps the 0 from info{} while the child runs; a zombie reports its pid and so counts as
        // not running.
        return !m_reaped &&
               ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // Waits for the process to end; true when SIGKILL ended it.
    bool wasKilled()
    {
        int status = 0;
        // Blocks until the child ends. Setting m_reaped afterwards keeps the destructor and
        // isRunning away from a pid the kernel may give to a new process.
        if (m_reaped || ::waitpid(m_pid, &status, 0) != m_pid)
            return false;
        m_reaped = true;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Ends the process but leaves it unreaped: a zombie.
    void becomeZombie()
    {
        ::kill(m_pid, SIGKILL);
        // Without WNOHANG, waitid blocks until the kill has taken effect, and WNOWAIT leaves the
        // child a zombie whose /proc entry and comm remain; the destructor reaps it later.
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT);
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
};

class TerminateProcessTest : public testing::Test
{
protected:
    // QTemporaryDir gives each test a fresh folder and removes it with the fixture.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string folder() const { return m_dir.path().toStdString(); }

    // Processes of another user can be started only by root; their programs
    // then lie in folders that user may enter.
    bool canRunAsAnotherUser()
    {
        if (::getuid() != 0)
            return false;
        // The other user has to pass through this folder to reach programs in it, so group and
        // others get exec on it.
        std::filesystem::permissions(folder(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_exec);
        return true;
    }

    QTemporaryDir m_dir;
};

// This test uses the fixed name rather than uniqueName, so a copy started by anything else would
// also match. The test therefore waits up to 10 seconds for such copies to end and skips
// otherwise.
TEST_F(TerminateProcessTest, EndsOnlyTheFirstVadidaInProcessOrder)
{
    // The engine's helpers of a browser test that just ended may still be
    // on their way out.
    if (!QTest::qWaitFor([] { return !anotherProcessCalled("Vadida.exe"); }, 10000))
        GTEST_SKIP() << "a Vadida.exe of someone else is running";
    std::filesystem::create_directory(folder() + "/a");
    std::filesystem::create_directory(folder() + "/b");
    SleepingProcess one(folder() + "/a", "Vadida.exe");
    SleepingProcess two(folder() + "/b", "Vadida.exe");
    ASSERT_GT(one.pid(), 0);
    ASSERT_GT(two.pid(), 0);
    // The two folders let the same file name run twice. The lower pid is taken as first in process
    // order.
    SleepingProcess &first = one.pid() < two.pid() ? one : two;
    SleepingProcess &second = one.pid() < two.pid() ? two : one;

    EXPECT_TRUE(AppTerminateProcess("Vadida.exe"));
    EXPECT_TRUE(first.wasKilled());
    EXPECT_TRUE(second.isRunning());
}

TEST_F(TerminateProcessTest, EndsOnlyAProcessOfItsOwnUser)
{
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "only root can start a process of another user";
    const std::string fileName = uniqueName("NvUser");
    std::filesystem::create_directory(folder() + "/theirs");
    std::filesystem::create_directory(folder() + "/ours");
    // Started first, theirs comes first in the process list.
    SleepingProcess theirs(folder() + "/theirs", fileName, kOtherUser);
    SleepingProcess ours(folder() + "/ours", fileName);
    ASSERT_GT(theirs.pid(), 0);
    ASSERT_GT(ours.pid(), 0);
    ASSERT_TRUE(theirs.isRunning());

    // True means a process was ended. The later call must give false, because the only match left
    // belongs to another user.
    EXPECT_TRUE(AppTerminateProcess(fileName));
    // Had theirs been ended instead, ours would sleep on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ours.isRunning(); }, 5000));
    EXPECT_TRUE(ours.wasKilled());
    // With ours reaped, only theirs carries the name, and it may not be ended.
    EXPECT_FALSE(AppTerminateProcess(fileName));
    EXPECT_TRUE(theirs.isRunning());
}

TEST_F(TerminateProcessTest, MatchesTheNameWithoutRegardToCase)
{
    // The file name keeps upper-case letters, e.g. NvCase4321.EXE, while the query becomes
    // nvcase4321.exe; tolower leaves the digits as they are.
    const std::string fileName = uniqueName("NvCase", ".EXE");
    std::string query = fileName;
    std::transform(query.begin(), query.end(), query.begin(), ::tolower);
    SleepingProcess process(folder(), fileName);

    EXPECT_TRUE(AppTerminateProcess(query));
    EXPECT_TRUE(process.wasKilled());
}

TEST_F(TerminateProcessTest, MatchesNamesLongerThanTheKernelKeeps)
{
    // With the stem's 22 letters alone the name is already past the 15 bytes comm keeps.
    const std::string fileName = uniqueName("NorvaskLongProcessName");
    SleepingProcess process(folder(), fileName);

    // The kernel's comm holds the first 15 bytes only; they are no match.
    EXPECT_FALSE(AppTerminateProcess(fileName.substr(0, 15)));
    EXPECT_TRUE(process.isRunning());
    // The full name matches, although comm alone can't show it.
    EXPECT_TRUE(AppTerminateProcess(fileName));
    EXPECT_TRUE(process.wasKilled());
}

TEST_F(TerminateProcessTest, DoesNothingWithoutAMatch)
{
    SleepingProcess process(folder(), uniqueName("NvKeep"));
    // The cases are empty, a name no process carries, the right stem with no suffix, and a suffix
    // one letter short; the test expects each to find nothing.
    const std::string cases[] = {"", uniqueName("NvNobody"), uniqueName("NvKeep", ""),
                                 uniqueName("NvKeep", ".ex")};
    for (const std::string &name : cases)
        EXPECT_FALSE(AppTerminateProcess(name)) << name;
    EXPECT_TRUE(process.isRunning());
}

TEST_F(TerminateProcessTest, PassesOverAProcessThatHasAlreadyEnded)
{
    // Short enough for the kernel's comm, which a zombie still shows.
    const std::string fileName = uniqueName("Nz", ".x");
    SleepingProcess process(folder(), fileName);
    process.becomeZombie();

    // The zombie still shows the exact name in comm, yet the call must report false and so pass
    // over it.
    EXPECT_FALSE(AppTerminateProcess(fileName));
}

TEST_F(TerminateProcessTest, NeverEndsItsOwnProcess)
{
    // PR_GET_NAME writes up to 16 bytes including the terminator, which fits the buffer; the old
    // name is put back after the check.
    char previous[16] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, previous), 0);
    // With no suffix, "NvSelf" plus a pid of up to nine digits fits the 15 bytes PR_SET_NAME
    // keeps, so comm equals the name exactly.
    const std::string ownName = uniqueName("NvSelf", "");
    ASSERT_EQ(::prctl(PR_SET_NAME, ownName.c_str()), 0);

    // Only this test process carries that name, so true here would mean the call had chosen its
    // own process.
    EXPECT_FALSE(AppTerminateProcess(ownName));
    ::prctl(PR_SET_NAME, previous);
}

TEST_F(TerminateProcessTest, TestHookAnswersInsteadOfEndingAnything)
{
    const std::string fileName = uniqueName("NvHooked");
    SleepingProcess process(folder(), fileName);
    Text asked;
    // The hook sees the requested name, and its true comes back as the call's answer, while the
    // sleeping process must keep running.
    SetTerminateProcessHookForTest([&](const Text &name) {
        asked = name;
        return true;
    });
    EXPECT_TRUE(AppTerminateProcess(fileName));
    // Reset before `asked` goes out of scope, since the hook holds a reference to it.
    SetTerminateProcessHookForTest({});
    EXPECT_EQ(asked, fileName);
    EXPECT_TRUE(process.isRunning());
}

#ifdef NORVASK_TEST_HAVE_X11

// Plays window manager on the test display: a window with a title and an
// owner pid, listed in the root window's _NET_CLIENT_LIST until the end.
class ManagedWindow
{
public:
    // The window counts as managed by being listed in the root's _NET_CLIENT_LIST; XSync makes the
    // server apply the properties before the test looks for them.
    ManagedWindow(Display *display, const std::string &utf8Title, unsigned long ownerPid)
        : m_display(display), m_root(DefaultRootWindow(display))
    {
        m_clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        m_window = XCreateSimpleWindow(display, m_root, 0, 0, 10, 10, 0, 0, 0);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(utf8Title.data()),
                        static_cast<int>(utf8Title.size()));
        // Xlib passes format-32 property items as longs, which is why the pid arrives as an
        // unsigned long.
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char *>(&ownerPid), 1);
        XChangeProperty(display, m_root, m_clientList, XA_WINDOW, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char *>(&m_window), 1);
        XSync(display, False);
    }
    ~ManagedWindow()
    {
        // Taken out of the shared root property before it is destroyed, so no stale window id
        // stays listed for later tests.
        removeFromClientList();
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ManagedWindow(const ManagedWindow &) = delete;
    ManagedWindow &operator=(const ManagedWindow &) = delete;

private:
    void removeFromClientList()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        // Reads up to 1 << 16 items from offset 0. A failed read or no data leaves the list as it
        // is.
        if (XGetWindowProperty(m_display, m_root, m_clientList, 0, 1L << 16, False, XA_WINDOW,
                               &type, &format, &count, &remaining, &data) != Success ||
            data == nullptr)
            return;
        const auto *windows = reinterpret_cast<const unsigned long *>(data);
        std::vector<unsigned long> kept;
        // Every entry equal to this window goes, a duplicate included; the others keep their
        // order.
        std::copy_if(windows, windows + count, std::back_inserter(kept),
                     [&](unsigned long window) { return window != m_window; });
        XFree(data);
        XChangeProperty(m_display, m_root, m_clientList, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(kept.data()),
                        static_cast<int>(kept.size()));
    }

    Display *m_display;
    Window m_root;
    Atom m_clientList = None;
    Window m_window = None;
};

class TerminateWindowOwnerTest : public TerminateProcessTest
{
protected:
    void SetUp() override
    {
        TerminateProcessTest::SetUp();
        // XOpenDisplay(nullptr) takes its display from DISPLAY, so an unset or empty variable
        // skips without trying to connect.
        const char *displayName = std::getenv("DISPLAY");
        if (displayName != nullptr && *displayName != '\0')
            m_display.reset(XOpenDisplay(nullptr));
        if (!m_display)
            GTEST_SKIP() << "no X display";
    }

    struct DisplayCloser
    {
        void operator()(Display *display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, DisplayCloser> m_display;
};

TEST_F(TerminateWindowOwnerTest, AWindowTitleWinsOverAnExecutableName)
{
    const std::string name = uniqueName("NvTitled");
    SleepingProcess named(folder(), name);
    SleepingProcess owner(folder(), uniqueName("NvOwner"));
    // The title equals the file name of another process. The test expects the window's owner, not
    // the process of that name, to be ended.
    const ManagedWindow window(m_display.get(), name, static_cast<unsigned long>(owner.pid()));

    EXPECT_TRUE(AppTerminateProcess(name));
    EXPECT_TRUE(owner.wasKilled());
    EXPECT_TRUE(named.isRunning());
}

TEST_F(TerminateWindowOwnerTest, ComparesTheTitleAsTheProgramsText)
{
    SleepingProcess owner(folder(), uniqueName("NvOwner"));
    const std::string pid = std::to_string(::getpid());
    // The title is the UTF-8 bytes of a u8 literal, and the query is an ordinary literal of the
    // same text; the test expects the two to match.
    const ManagedWindow window(m_display.get(), reinterpret_cast<const char *>(u8"资源窗口 ") + pid,
                               static_cast<unsigned long>(owner.pid()));

    EXPECT_TRUE(AppTerminateProcess("资源窗口 " + pid));
    EXPECT_TRUE(owner.wasKilled());
}

TEST_F(TerminateWindowOwnerTest, PassesOverAWindowOfAnotherUsersProcess)
{
    if (!canRunAsAnotherUser())
        GTEST_SKIP() << "only root can start a process of another user";
    const std::string name = uniqueName("NvTheirs");
    // The owner runs as another user, so the window's title is passed over, and the test expects
    // the process of ours with that file name to be ended instead.
    SleepingProcess owner(folder(), uniqueName("NvOwner"), kOtherUser);
    SleepingProcess named(folder(), name);
    const ManagedWindow window(m_display.get(), name, static_cast<unsigned long>(owner.pid()));

    EXPECT_TRUE(AppTerminateProcess(name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !named.isRunning(); }, 5000));
    EXPECT_TRUE(named.wasKilled());
    EXPECT_TRUE(owner.isRunning());
}

TEST_F(TerminateWindowOwnerTest, PassesOverItsOwnWindow)
{
    const std::string name = uniqueName("NvOwnWindow");
    // The window names this test process as its owner, and no process carries the name, so the
    // call must find nothing it may end.
    const ManagedWindow window(m_display.get(), name, static_cast<unsigned long>(::getpid()));

    EXPECT_FALSE(AppTerminateProcess(name));
}

#endif

} // namespace
