// The real engine library through the browser pack: Qt WebEngine in a widget,
// pages from a local server, every resource raised before it loads, a fresh
// request of everything at each load, and the helper processes named
// Vadida.exe.

#include "event_loop_wait.h"
#include "http_test_server.h"
#include "pack.h"
#include "process_tree.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Timeout in milliseconds (30 s) for waits on the local server, used by waitForServer and so by
// waitForServerAll.
constexpr int kEngineWaitMs = 30000;

// Gives the pack a real, shown QWidget as the native parent, so the engine's view becomes a direct
// child of it that the tests can find, measure and grab.
class TestBrowserArea : public BrowserArea
{
public:
    TestBrowserArea() : BrowserArea("水星领航员1"), m_widget(std::make_unique<QWidget>())
    {
        m_widget->resize(800, 600);
        // Shown before the engine starts, so the view's visibility and the screen grab of
        // PageIsDrawnInTheArea see real pixels.
        m_widget->show();
    }
    void *nativeParent() override { return m_widget.get(); }
    bool hasInputFocus() const override { return m_widget->hasFocus(); }
    QWidget *widget() const { return m_widget.get(); }

private:
    std::unique_ptr<QWidget> m_widget;
};

// Returns "" when getcwd fails, for instance when the current folder was removed or its path is
// longer than the 4096-byte buffer.
std::string currentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class EngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An earlier test may have left the process in a folder that no longer exists; moving to
        // the test binary folder gives SetUp a valid folder to save and restore.
        if (currentDirectory().empty()) {
            ASSERT_EQ(chdir(NORVASK_TEST_BINARY_DIR), 0);
        }
        // Current folder and PATH are saved here and put back in TearDown, so each test starts
        // from the same values.
        m_savedDirectory = currentDirectory();
        const char *path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        // The server starts and gets its pages before the engine, so the start page exists when
        // the EngineReady handler creates the browser.
        ASSERT_TRUE(m_server.start());
        servePages();

        m_area.framePath = NORVASK_BUILD_DIR "/config/cef";
        // Counts each EngineReady and creates the one browser at the start page;
        // ReadyComesOnceAndTheBrowserCoversTheArea expects the count to be exactly 1.
        m_area.bind(EventKind::EngineReady, [this](const EventArgs &) {
            ++m_readyCount;
            PackCreateBrowser(m_area, m_server.url("/start.html"));
            return NoResult;
        });
        // Keeps the host window handle and gives back the host reference at once; open() later
        // finds the browser again by this handle.
        m_area.bind(EventKind::BrowserCreated, [this](const EventArgs &args) {
            AquaBrowserHost host = PackGetBrowserHost(*args.browser);
            m_windowHandle = PackGetHostWindowHandle(host);
            PackReleaseHost(host);
            return NoResult;
        });
        // Records every raised URL in order; returning false for a URL in m_blocked keeps it from
        // loading, while NoResult lets the load go on.
        m_area.bind(EventKind::ResourceLoadStart, [this](const EventArgs &args) -> EventResult {
            const Text url = PackGetRequestUrl(*args.request);
            m_raised.push_back(url);
            if (m_blocked.count(url))
                return false;
            return NoResult;
        });
        // Order matters: start the engine, check that it loaded, wait for the browser's handle,
        // then wait until the start page reaches the server, so every test begins after the first
        // load.
        PackStartEngine(m_area);
        ASSERT_TRUE(PackEngineLoaded());
        ASSERT_TRUE(WaitInEventLoop([this] { return m_windowHandle != 0; }));
        ASSERT_TRUE(waitForServer("/start.html"));
    }

    void TearDown() override
    {
        PackQuitEngine();
        m_server.stop();
        // The pack made the engine folder current; an earlier test may have
        // left a folder that is gone since, so the way back may fail.
        [[maybe_unused]] const int ignored = chdir(m_savedDirectory.c_str());
        // The last argument 1 overwrites PATH even when it is set.
        setenv("PATH", m_savedPath.c_str(), 1);
    }

    void servePages()
    {
        m_server.addText("/start.html", "<!doctype html><title>start</title>",
                         "text/html; charset=utf-8");
        // One page with a stylesheet, a script, two images (one with a query), and a video that
        // preloads; m_pagePaths lists the same paths without the query.
        m_server.addText("/page.html",
                         "<!doctype html><html><head><link rel=stylesheet href=\"/c.css\">"
                         "<script src=\"/s.js\"></script></head><body>"
                         "<img src=\"/img/a.png\"><img src=\"/img/b.jpg?w=200\">"
                         "<video src=\"/media/clip.mp4\" preload=auto></video></body></html>",
                         "text/html; charset=utf-8");
        m_server.addText("/other.html",
                         "<!doctype html><html><body><img src=\"/img/c.gif\"></body></html>",
                         "text/html; charset=utf-8");
        // Sub-resources that a browser may keep: nothing but a fresh load
        // brings them back to the server.
        const auto cacheable = [this](const std::string &path, const std::string &type,
                                      const std::string &body) {
            // Each of these answers carries max-age 3600 and a Last-Modified date, so a browser
            // could reuse it; FreshLoadTest checks that every load still reaches the server.
            HttpTestServer::Response response;
            response.headers = {{"Content-Type", type},
                                {"Cache-Control", "public, max-age=3600"},
                                {"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"}};
            response.body = body;
            m_server.addRoute(path, response);
        };
        cacheable("/c.css", "text/css", "body { background: #00ff00; }");
        cacheable("/s.js", "text/javascript", "document.title = 'page';");
        cacheable("/img/a.png", "image/png", "not really a png");
        cacheable("/img/b.jpg", "image/jpeg", "not really a jpeg");
        cacheable("/img/c.gif", "image/gif", "not really a gif");
        // A 50000-byte body, so preload=auto has data to ask for.
        cacheable("/media/clip.mp4", "video/mp4", std::string(50000, 'm'));
    }

    // The Open road of the program: the browser by its window handle, its
    // main frame, the load, every reference given back.
    void open(const Text &address)
    {
        // The browser is looked up again by handle at each call; a failed ASSERT here ends only
        // open(), not the calling test.
        AquaBrowser browser = PackQueryBrowser(m_area, m_windowHandle);
        ASSERT_FALSE(browser.empty());
        AquaFrame frame = PackGetMainFrame(browser);
        ASSERT_FALSE(frame.empty());
        PackLoadUrl(frame, address);
        // The frame reference is given back before the browser reference it came from.
        PackReleaseFrame(frame);
        PackReleaseBrowser(browser);
    }

    // True once the server has logged at least one request for path; called with "/img/b.jpg" for
    // a request made as "/img/b.jpg?w=200", so the count goes by path, not by full target.
    bool waitForServer(const std::string &path)
    {
        return WaitInEventLoop([&] { return m_server.requestCount(path) > 0; }, kEngineWaitMs);
    }

    // std::all_of stops at the first path that times out, and each path may wait up to 30 s.
    bool waitForServerAll(const std::vector<std::string> &paths)
    {
        return std::all_of(paths.begin(), paths.end(),
                           [this](const std::string &path) { return waitForServer(path); });
    }

    // Joins the full targets, queries included, with spaces, for failure messages.
    std::string requestedPaths() const
    {
        std::string paths;
        for (const auto &record : m_server.requests())
            paths += record.request.target + " ";
        return paths;
    }

    // Exact string match against the full URL, so query and fragment must match too.
    bool raised(const Text &url) const
    {
        return std::find(m_raised.begin(), m_raised.end(), url) != m_raised.end();
    }

    const std::vector<std::string> m_pagePaths{"/page.html", "/c.css",     "/s.js",
                                               "/img/a.png", "/img/b.jpg", "/media/clip.mp4"};
    HttpTestServer m_server;
    TestBrowserArea m_area;
    int m_readyCount = 0;
    // 0 until BrowserCreated has stored a handle; SetUp waits for it to change.
    std::int32_t m_windowHandle = 0;
    std::vector<Text> m_raised;
    // Full URLs, as built by m_server.url, whose loads the ResourceLoadStart handler refuses.
    std::set<Text> m_blocked;
    std::string m_savedDirectory;
    std::string m_savedPath;
};

TEST_F(EngineTest, ReadyComesOnceAndTheBrowserCoversTheArea)
{
    EXPECT_EQ(m_readyCount, 1);
    // Exactly one direct child, the engine view, filling the area's rect (0, 0, 800, 600).
    const auto views = m_area.widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(views.size(), 1);
    QWidget *view = views.front();
    EXPECT_EQ(view->geometry(), m_area.widget()->rect());
    EXPECT_TRUE(view->isVisible());

    m_area.widget()->resize(500, 300);
    // The view must follow the area to its new size of 500 by 300.
    EXPECT_TRUE(WaitInEventLoop([&] { return view->geometry() == QRect(0, 0, 500, 300); }));

    // Quitting closes the browser.
    PackQuitEngine();
    // Checked without waiting: after PackQuitEngine returns, the view is already gone and the old
    // handle finds no browser.
    EXPECT_TRUE(m_area.widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty());
    AquaBrowser gone = PackQueryBrowser(m_area, m_windowHandle);
    EXPECT_TRUE(gone.empty());
}

TEST_F(EngineTest, PageIsDrawnInTheArea)
{
    m_server.addText("/green.html", "<!doctype html><body style=\"background: #00ff00\"></body>",
                     "text/html; charset=utf-8");
    open(m_server.url("/green.html"));
    QWidget *area = m_area.widget();
    // Grabs the single screen pixel at the area's centre in global coordinates; window 0 grabs
    // from the whole screen.
    const auto centreColour = [area] {
        const QPoint centre = area->mapToGlobal(area->rect().center());
        return area->screen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixel(0, 0);
    };
    // On failure the last colour read is printed in hex.
    EXPECT_TRUE(WaitInEventLoop([&] { return centreColour() == qRgb(0, 255, 0); }))
        << std::hex << centreColour();
}

TEST_F(EngineTest, EveryResourceOfAPageIsRaisedWithItsUrlBeforeItLoads)
{
    open(m_server.url("/page.html"));
    ASSERT_TRUE(waitForServerAll(m_pagePaths));
    // Targets as the page requests them, with "?w=200", because raised() compares full URLs.
    for (const std::string target :
         {"/page.html", "/c.css", "/s.js", "/img/a.png", "/img/b.jpg?w=200", "/media/clip.mp4"}) {
        EXPECT_TRUE(raised(m_server.url(target))) << target;
    }
}

TEST_F(EngineTest, BlockedResourceNeverReachesTheServer)
{
    // Blocked by its full URL, the form the handler compares.
    m_blocked.insert(m_server.url("/img/a.png"));
    open(m_server.url("/page.html"));
    // Waits only for resources that do load; once they arrive, the count for the blocked image
    // must still be 0.
    ASSERT_TRUE(waitForServerAll({"/page.html", "/c.css", "/s.js", "/img/b.jpg"}));
    EXPECT_TRUE(raised(m_server.url("/img/a.png")));
    EXPECT_EQ(m_server.requestCount("/img/a.png"), 0);
}

TEST_F(EngineTest, LoadFromInsideTheResourceEventFollowsIt)
{
    bool opened = false;
    // The flag makes only the first raised resource start the load of other.html, so the resources
    // of other.html do not start it again.
    m_area.bind(EventKind::ResourceLoadStart, [&](const EventArgs &) {
        if (!opened) {
            opened = true;
            open(m_server.url("/other.html"));
        }
        return NoResult;
    });
    open(m_server.url("/page.html"));
    EXPECT_TRUE(waitForServerAll({"/other.html", "/img/c.gif"}));
}

// A text that gives no address loads nothing, also from inside the resource
// event: the page stays and loads all its resources.
TEST_F(EngineTest, ATextThatGivesNoAddressKeepsThePageFromInsideTheResourceEvent)
{
    bool opened = false;
    m_area.bind(EventKind::ResourceLoadStart, [&](const EventArgs &) {
        if (!opened) {
            opened = true;
            // Text of spaces only, which gives no address.
            open("   ");
        }
        return NoResult;
    });
    open(m_server.url("/page.html"));
    // The page's requests are printed if some path never arrives.
    EXPECT_TRUE(waitForServerAll(m_pagePaths)) << requestedPaths();
    EXPECT_TRUE(opened);
}

TEST_F(EngineTest, QuitFromInsideTheResourceEventClosesTheBrowserAfterIt)
{
    // The first raised resource reads its URL and then quits; the browser must close after the
    // handler and the engine must be unloaded.
    m_area.bind(EventKind::ResourceLoadStart, [](const EventArgs &args) {
        PackGetRequestUrl(*args.request);
        PackQuitEngine();
        return NoResult;
    });
    open(m_server.url("/page.html"));
    EXPECT_TRUE(WaitInEventLoop([this] {
        return m_area.widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
    }));
    EXPECT_FALSE(PackEngineLoaded());
}

// Every Open is a fresh capture: whatever was loaded before in this run, the
// page and all its resources are asked from the server again.
struct LoadSequence
{
    const char *name;
    std::vector<std::string> pages;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const LoadSequence &sequence, std::ostream *out)
{
    *out << sequence.name;
}

class FreshLoadTest : public EngineTest, public testing::WithParamInterface<LoadSequence>
{
};

TEST_P(FreshLoadTest, EveryLoadRequestsThePageAndAllItsResourcesAgain)
{
    std::string loaded;
    for (const std::string &page : GetParam().pages) {
        // Logs are cleared for each load, so each wait sees only requests made after this Open.
        m_server.clearLog();
        m_raised.clear();
        open(m_server.url(page));
        // Drops the fragment: "/page.html#part" becomes "/page.html"; without '#', find gives npos
        // and the whole string is kept.
        const std::string path = page.substr(0, page.find('#'));
        const std::vector<std::string> expected =
            path == "/page.html" ? m_pagePaths
                                 : std::vector<std::string>{"/other.html", "/img/c.gif"};
        ASSERT_TRUE(waitForServerAll(expected))
            << page << " after " << loaded << "had " << requestedPaths();
        // A navigation's request keeps the fragment it was given.
        EXPECT_TRUE(raised(m_server.url(page)));
        loaded += page + " ";
    }
}

// Each instance is named by its LoadSequence name, for example
// FreshLoadTest.EveryLoadRequestsThePageAndAllItsResourcesAgain/SameAddress.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FreshLoadTest,
    testing::Values(LoadSequence{"SameAddress", {"/page.html", "/page.html", "/page.html"}},
                    LoadSequence{"AddressVisitedBefore",
                                 {"/page.html", "/other.html", "/page.html"}},
                    LoadSequence{"SamePageOtherFragment", {"/page.html", "/page.html#part"}}),
    [](const testing::TestParamInfo<LoadSequence> &info) { return std::string(info.param.name); });

TEST_F(EngineTest, TypedAddressFormsLoadThePage)
{
    // Typed forms: no scheme, spaces around a full address, and a non-ASCII path that the server
    // receives as percent-encoded UTF-8.
    const std::string port = std::to_string(m_server.port());
    const std::vector<std::pair<Text, std::string>> cases = {
        {"127.0.0.1:" + port + "/page.html", "/page.html"},
        {"  http://127.0.0.1:" + port + "/other.html  ", "/other.html"},
        {"http://127.0.0.1:" + port + "/图片.html", "/%E5%9B%BE%E7%89%87.html"},
    };
    for (const auto &[typed, path] : cases) {
        m_server.clearLog();
        open(typed);
        EXPECT_TRUE(waitForServer(path)) << typed;
    }
}

// Whether a text will load is what decides if Open may cut a waiting size
// request short: it must be the engine's own answer.
TEST_F(EngineTest, OnlyTextsThatGiveAnAddressWillLoad)
{
    // Addresses with and without a scheme load; the empty text, whitespace-only texts, "[" and "%"
    // do not.
    const std::string port = std::to_string(m_server.port());
    const std::vector<std::pair<Text, bool>> cases = {
        {"127.0.0.1:" + port + "/page.html", true},
        {"  http://127.0.0.1:" + port + "/other.html  ", true},
        {"", false},
        {" ", false},
        {" \t  ", false},
        {"[", false},
        {"%", false},
    };
    for (const auto &[typed, loads] : cases)
        EXPECT_EQ(PackUrlLoads(typed), loads) << "\"" << typed << "\"";
}

TEST_F(EngineTest, HelperProcessesAreNamedVadida)
{
    // Descendants of the test process; with the engine running there must be at least one, and
    // each must be named Vadida.exe.
    const std::map<int, ProcessInfo> processes = DescendantProcesses();
    ASSERT_FALSE(processes.empty());
    for (const auto &[pid, process] : processes)
        EXPECT_EQ(process.name, "Vadida.exe") << "process " << pid;
}

} // namespace
