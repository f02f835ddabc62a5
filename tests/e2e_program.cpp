// The program as built, started in a copy of the build folder: it shows its
// start page from a local server, runs its engine's helper processes as
// Vadida.exe, and ends one left over from an earlier run when it starts.

#include "event_loop_wait.h"
#include "http_test_server.h"
#include "silent_name_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#ifdef NORVASK_TEST_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string readProc(int pid, const char *entry)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + entry);
    return {std::istreambuf_iterator<char>(in), {}};
}

int parentOf(int pid)
{
    const std::string stat = readProc(pid, "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    int parent = 0;
    char state = 0;
    std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent);
    return parent;
}

bool descendsFrom(int pid, int ancestor)
{
    for (int p = pid; p > 1; p = parentOf(p))
        if (p == ancestor)
            return true;
    return false;
}

// Processes below `ancestor` whose executable is named Vadida.exe.
int helperProcessesOf(int ancestor)
{
    int count = 0;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        std::error_code error;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe.filename() == "Vadida.exe" && descendsFrom(pid, ancestor))
            ++count;
    }
    return count;
}

class ProgramAsBuilt : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(m_server.start());
        m_server.addText("/start.html",
                         "<!doctype html><title>start</title><link rel=icon href=data:,>",
                         "text/html");
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_program, &m_stale}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        m_server.stop();
    }

    // Puts the program and a copy of its config folder into `folder`.
    void install(const fs::path &folder)
    {
        m_dir = folder;
        fs::create_directories(m_dir);
        fs::copy(fs::path(NORVASK_BUILD_DIR) / "config", m_dir / "config",
                 fs::copy_options::recursive);
        fs::copy_file(fs::path(NORVASK_TEST_BINARY_DIR) / "norvask_with_start_page",
                      m_dir / "norvask");
    }

    void startProgram()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QFile::decodeName((m_dir / "norvask").c_str()),
                        {QString::fromStdString(m_server.url("/start.html"))});
        ASSERT_TRUE(m_program.waitForStarted());
    }

    // The engine loaded (the start page is asked for) and runs its helper
    // processes under their name.
    void expectStartPageAndHelpers()
    {
        EXPECT_TRUE(m_server.waitFor(
            [](const auto &log) {
                return std::any_of(log.begin(), log.end(),
                                   [](const auto &r) { return r.request.path == "/start.html"; });
            },
            std::chrono::seconds(60)));
        const int pid = static_cast<int>(m_program.processId());
        EXPECT_TRUE(WaitInEventLoop([pid] { return helperProcessesOf(pid) > 0; }, 30000));
        EXPECT_EQ(m_program.state(), QProcess::Running);
    }

    QTemporaryDir m_temp;
    fs::path m_dir;
    HttpTestServer m_server;
    QProcess m_program;
    QProcess m_stale;
};

TEST_F(ProgramAsBuilt, ShowsItsStartPageRunsVadidaAndEndsAStaleOne)
{
    install(m_temp.path().toStdString());
    // A left-over helper of an earlier run, by its name.
    fs::create_directories(m_dir / "stale");
    fs::copy_file("/bin/sleep", m_dir / "stale" / "Vadida.exe");
    m_stale.start(QString::fromStdString((m_dir / "stale" / "Vadida.exe").string()),
                  {QStringLiteral("300")});
    ASSERT_TRUE(m_stale.waitForStarted());

    startProgram();

    EXPECT_TRUE(m_stale.waitForFinished(30000)) << "the stale Vadida.exe was not ended";
    expectStartPageAndHelpers();
}

// A program folder named as on a Chinese desktop, with a space: the engine
// library and its helper are found by the folder's own bytes.
TEST_F(ProgramAsBuilt, RunsFromAFolderWithAChineseNameAndASpace)
{
    install(fs::path(m_temp.path().toStdString()) /
            reinterpret_cast<const char *>(u8"桌面/我的 程序"));
    startProgram();
    expectStartPageAndHelpers();
}

#ifdef NORVASK_TEST_HAVE_X11

// The shown top-level window of process `pid` on the test's display; 0 when
// there is none.
::Window shownWindowOf(Display *display, long pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    ::Window root = 0;
    ::Window parent = 0;
    ::Window *children = nullptr;
    unsigned int count = 0;
    if (pidAtom == None ||
        !XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char *data = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable &&
            XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &left, &data) == Success &&
            data && items == 1 && *reinterpret_cast<long *>(data) == pid)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// A click of the left button at (x, y) of the window.
void click(Display *display, ::Window window, int x, int y)
{
    XButtonEvent button{};
    button.display = display;
    button.window = window;
    button.root = DefaultRootWindow(display);
    button.same_screen = True;
    button.button = Button1;
    button.x = x;
    button.y = y;
    for (const int type : {ButtonPress, ButtonRelease}) {
        button.type = type;
        button.state = type == ButtonPress ? 0 : Button1Mask;
        XEvent event{};
        event.xbutton = button;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
    }
    XFlush(display);
}

// A key pressed and let go in the window, as the keyboard sends it.
void pressKey(Display *display, ::Window window, KeySym symbol)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, symbol);
    for (const int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XEvent event{};
        event.xkey = key;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

// A name server that never answers, on a loopback address of its own (so
// that runs beside each other do not meet), for the program alone: it runs
// in a mount namespace where /etc/resolv.conf names that server, so that its
// lookups, the browser's and the size requests', wait as long as a resolver
// set to "timeout:30 attempts:5" waits.
class ProgramWithSilentNameServer : public ProgramAsBuilt
{
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || !fs::exists("/usr/bin/unshare"))
            GTEST_SKIP() << "needs root for port 53 and a mount namespace";
        ProgramAsBuilt::SetUp();
        for (int i = 0; i < 20 && !(m_nameServer && m_nameServer->listening()); ++i)
            m_nameServer = std::make_unique<SilentNameServer>(
                "127.53." + std::to_string(getpid() % 250) + "." + std::to_string(i + 1));
        ASSERT_TRUE(m_nameServer->listening());
        m_resolvConf = fs::path(m_temp.path().toStdString()) / "resolv.conf";
        std::ofstream(m_resolvConf)
            << "nameserver " << m_nameServer->address() << "\noptions timeout:30 attempts:5\n";
    }

    void startWithSilentNameServer(const std::string &startPage)
    {
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(
            QStringLiteral("/usr/bin/unshare"),
            {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
             QStringLiteral("-c"),
             QStringLiteral("mount --bind \"$0\" /etc/resolv.conf && exec \"$1\" \"$2\""),
             QFile::decodeName(m_resolvConf.c_str()),
             QFile::decodeName((m_dir / "norvask").c_str()),
             QString::fromStdString(m_server.url(startPage))});
        ASSERT_TRUE(m_program.waitForStarted());
    }

    std::unique_ptr<SilentNameServer> m_nameServer;
    fs::path m_resolvConf;
};

TEST_F(ProgramWithSilentNameServer, EndsWithinFiveSecondsOfEscWhileLookupsWait)
{
    constexpr int kOpens = 30;
    // Pictures on names that no server answers: each Open cuts the size
    // request that waits for the lookup of the first one.
    std::string html = "<!doctype html><link rel=icon href=data:,><body>";
    for (int i = 0; i < 40; ++i)
        html +=
            "<img src=http://p" + std::to_string(i) + ".never.test/" + std::to_string(i) + ".png>";
    m_server.addText("/lookups.html", html, "text/html");
    install(m_temp.path().toStdString());
    fs::remove(m_dir / "config" / "config.txt");
    startWithSilentNameServer("/lookups.html");
    ASSERT_TRUE(m_server.waitFor(
        [](const auto &log) {
            return std::count_if(log.begin(), log.end(), [](const auto &r) {
                       return r.request.path == "/lookups.html";
                   }) >= 2; // the size request and the browser's
        },
        std::chrono::seconds(60)));

    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr),
                                                               XCloseDisplay);
    ASSERT_TRUE(display);
    const long pid = static_cast<long>(m_program.processId());
    ::Window window = 0;
    ASSERT_TRUE(
        WaitInEventLoop([&] { return (window = shownWindowOf(display.get(), pid)) != 0; }, 10000));
    // More Opens of the page: Enter in the URL box, which holds its address.
    click(display.get(), window, 420, 53);
    for (int open = 0; open < kOpens - 1; ++open) {
        WaitInEventLoop([] { return false; }, 500);
        pressKey(display.get(), window, XK_Return);
    }
    ASSERT_TRUE(m_server.waitFor(
        [](const auto &log) {
            return std::count_if(log.begin(), log.end(), [](const auto &r) {
                       return r.request.path == "/lookups.html";
                   }) >= 2 * kOpens;
        },
        std::chrono::seconds(30)))
        << "the Opens did not load the page";
    // The last page's first size request now waits for its lookup.
    WaitInEventLoop([] { return false; }, 2000);
    const auto pressed = std::chrono::steady_clock::now();
    pressKey(display.get(), window, XK_Escape);

    ASSERT_TRUE(m_program.waitForFinished(30000)) << "still running 30 s after Esc";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    std::ifstream saved(m_dir / "config" / "config.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "jpg|png|mp4");
}

#endif

} // namespace
