// The browser pack over the stand-in engine: loading and starting, the inert
// pack when the library is missing or incomplete, events reaching the
// browser area's handlers, and every reference given back on every path.

#include "pack.h"
#include "standin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString kStandinDir = QStringLiteral(NORVASK_TEST_BINARY_DIR "/standin_engine");

// The browser area as the window builder makes it: a plain widget the engine
// creates its browser in.
class TestBrowserArea : public BrowserArea
{
public:
    // The widget is sized 640 by 480 and lives as long as the area, so the native parent handed to
    // the engine stays valid for the whole test.
    TestBrowserArea() : BrowserArea("水星领航员1"), m_widget(std::make_unique<QWidget>())
    {
        m_widget->resize(640, 480);
    }
    // Returns the QWidget itself; CreateBrowserPassesTheAreaTheAddressAndTheSettings checks that
    // the engine receives exactly this pointer as the browser's parent.
    void *nativeParent() override { return m_widget.get(); }
    bool hasInputFocus() const override { return m_widget->hasFocus(); }

private:
    std::unique_ptr<QWidget> m_widget;
};

// Returns the empty string when getcwd fails, as it does when the current folder has been removed
// or its path needs more than the 4096-byte buffer.
std::string currentDirectory()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class BrowserPackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        // An earlier test may leave the process in a removed folder; moving to the build folder
        // first makes the saved directory one that TearDown can return to.
        if (currentDirectory().empty()) {
            ASSERT_EQ(chdir(NORVASK_TEST_BINARY_DIR), 0);
        }
        m_savedDirectory = currentDirectory();
        const char *path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        // A folder name outside ASCII and a space: frame_path is a path in the
        // file system's own bytes.
        m_engineDir = m_temp.path() + QStringLiteral(u"/引擎 cef");
        ASSERT_TRUE(QDir().mkpath(m_engineDir));
        // QFile::encodeName turns the folder name into the local file system's bytes, so framePath
        // holds those bytes rather than the QString's text.
        m_area.framePath = QFile::encodeName(m_engineDir).toStdString();
    }

    void TearDown() override
    {
        if (m_standin.loaded()) {
            EXPECT_EQ(m_standin.liveReferences(), 0) << "a reference was not given back";
            EXPECT_EQ(m_standin.misuseCount(), 0)
                << "a reference was given back twice or to the wrong object";
        }
        PackQuitEngine();
        if (m_standin.loaded()) {
            EXPECT_EQ(m_standin.liveObjects(), 0);
        }
        // The pack made the engine folder current; an earlier test may have
        // left a folder that is gone since, so the way back may fail.
        [[maybe_unused]] const int ignored = chdir(m_savedDirectory.c_str());
        // PATH is put back with overwrite set, since starting the engine puts the engine folder in
        // front of it.
        setenv("PATH", m_savedPath.c_str(), 1);
    }

    std::string libraryPath() const
    {
        // The pack is expected to load the library under this file name inside the frame path.
        return (m_engineDir + QStringLiteral(u"/libaquarius.so")).toStdString();
    }

    void installEngine(const QString &builtIn = QStringLiteral(u"cef"))
    {
        ASSERT_TRUE(QFile::copy(kStandinDir + u'/' + builtIn + QStringLiteral(u"/libaquarius.so"),
                                QString::fromStdString(libraryPath())));
    }

    void startEngine()
    {
        installEngine();
        PackStartEngine(m_area);
        ASSERT_TRUE(PackEngineLoaded());
        ASSERT_TRUE(m_standin.attach(libraryPath()));
    }

    // Creates a browser and answers its created event as the program does:
    // its host's window handle.
    std::int32_t createBrowserAndKeepHandle()
    {
        std::int32_t handle = 0;
        // The handler reads the host's window handle and gives the host back at once, so creating
        // a browser leaves no reference held; handle stays 0 if the event never reaches the
        // handler.
        m_area.bind(EventKind::BrowserCreated, [&handle](const EventArgs &args) {
            AquaBrowserHost host = PackGetBrowserHost(*args.browser);
            handle = PackGetHostWindowHandle(host);
            PackReleaseHost(host);
            return NoResult;
        });
        PackCreateBrowser(m_area, "http://127.0.0.1/start.html");
        // browserCount() - 1 indexes the browser just created, so the event is raised for it.
        m_standin.raiseBrowserCreated(m_standin.browserCount() - 1);
        return handle;
    }

    // Every operation of a pack without an engine: inert and empty.
    void expectInertPack()
    {
        // Runs every pack call on empty objects; each must give an empty object, 0 or an empty
        // string, and nothing may raise the engine-ready event.
        EXPECT_FALSE(PackEngineLoaded());
        int events = 0;
        m_area.bind(EventKind::EngineReady, [&events](const EventArgs &) {
            ++events;
            return NoResult;
        });
        PackCreateBrowser(m_area, "http://127.0.0.1/");
        // Any handle must give an empty browser while no engine is loaded.
        AquaBrowser browser = PackQueryBrowser(m_area, 0x4001);
        EXPECT_TRUE(browser.empty());
        EXPECT_TRUE(PackGetBrowserHost(browser).empty());
        EXPECT_EQ(PackGetHostWindowHandle(AquaBrowserHost()), 0);
        AquaFrame frame = PackGetMainFrame(browser);
        EXPECT_TRUE(frame.empty());
        PackLoadUrl(frame, "http://127.0.0.1/");
        EXPECT_EQ(PackGetRequestUrl(AquaRequest()), "");
        PackReleaseFrame(frame);
        PackReleaseBrowser(browser);
        // QuitShutsTheEngineDownOnceAndLeavesThePackInert relies on this quit leaving the engine's
        // quit count unchanged.
        PackQuitEngine();
        EXPECT_EQ(events, 0);
    }

    QTemporaryDir m_temp;
    QString m_engineDir;
    TestBrowserArea m_area;
    StandIn m_standin;
    std::string m_savedDirectory;
    std::string m_savedPath;
};

TEST_F(BrowserPackTest, StartLoadsTheEngineFromTheFramePathAndMakesItCurrent)
{
    startEngine();
    EXPECT_EQ(m_standin.running(), 1);
    EXPECT_EQ(m_standin.startCount(), 1);
    // The engine receives the frame path bytes unchanged, including the non-ASCII name and the
    // space.
    EXPECT_EQ(std::string(m_standin.engineDir()), m_area.framePath);
    // Compared with the canonical path, since getcwd reports a path with symbolic links resolved
    // while the temporary path may contain some.
    EXPECT_EQ(QString::fromStdString(currentDirectory()), QDir(m_engineDir).canonicalPath());
    const std::string path = std::getenv("PATH");
    // rfind from position 0 matches only at the start, so PATH must begin with the engine folder
    // and a colon.
    EXPECT_EQ(path.rfind(m_engineDir.toStdString() + ":", 0), 0u) << path;

    // A second start while running changes nothing.
    PackStartEngine(m_area);
    // startCount stays 1: a start while running does not call the engine again.
    EXPECT_EQ(m_standin.startCount(), 1);
}

TEST_F(BrowserPackTest, QuitShutsTheEngineDownOnceAndLeavesThePackInert)
{
    startEngine();
    PackQuitEngine();
    EXPECT_EQ(m_standin.running(), 0);
    EXPECT_EQ(m_standin.quitCount(), 1);
    expectInertPack();
    // The inert pack's own PackQuitEngine must not reach the engine a second time.
    EXPECT_EQ(m_standin.quitCount(), 1);
    EXPECT_EQ(m_standin.browserCount(), 0);
}

TEST_F(BrowserPackTest, EngineStartsAgainAfterQuit)
{
    startEngine();
    PackQuitEngine();
    PackStartEngine(m_area);
    EXPECT_TRUE(PackEngineLoaded());
    // A start after quit calls the engine again, so the count reaches 2.
    EXPECT_EQ(m_standin.startCount(), 2);
    EXPECT_EQ(m_standin.running(), 1);
}

TEST_F(BrowserPackTest, WithoutTheLibraryEveryOperationIsInert)
{
    PackStartEngine(m_area);
    expectInertPack();
    // With no library, the pack leaves the current folder and PATH as they were.
    EXPECT_EQ(currentDirectory(), m_savedDirectory);
    EXPECT_EQ(std::string(std::getenv("PATH")), m_savedPath);
}

TEST_F(BrowserPackTest, WithAnEmptyFramePathEveryOperationIsInert)
{
    installEngine();
    // The library is present, but an empty frame path alone keeps the pack inert.
    m_area.framePath.clear();
    PackStartEngine(m_area);
    expectInertPack();
}

// One library per entry point, lacking just that one.
class IncompleteEngineTest : public BrowserPackTest,
                             public testing::WithParamInterface<const char *>
{
};

TEST_P(IncompleteEngineTest, IsNeverStartedAndLeavesThePackInert)
{
    // The variant folder is "without_" plus the entry point name, for example without_aq_quit.
    installEngine(QStringLiteral(u"without_") + QString::fromLatin1(GetParam()));
    PackStartEngine(m_area);
    expectInertPack();
    EXPECT_EQ(currentDirectory(), m_savedDirectory);
    // The pack loaded it, found the gap and never called it.
    ASSERT_TRUE(m_standin.attach(libraryPath()));
    EXPECT_EQ(m_standin.startCount(), 0);
    EXPECT_EQ(m_standin.quitCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryEntryPoint, IncompleteEngineTest,
                         testing::Values("aq_start", "aq_quit", "aq_create_browser",
                                         "aq_browser_get_host", "aq_host_window_handle",
                                         "aq_query_browser", "aq_browser_main_frame",
                                         "aq_frame_load_url", "aq_url_loads", "aq_request_url",
                                         "aq_add_ref", "aq_release"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             // Uses the entry point name as the test name; each contains only
                             // letters and underscores, which gtest accepts.
                             return std::string(info.param);
                         });

TEST_F(BrowserPackTest, EngineReadyReachesTheAreaHandler)
{
    int ready = 0;
    m_area.bind(EventKind::EngineReady, [&ready](const EventArgs &) {
        ++ready;
        return NoResult;
    });
    startEngine();
    EXPECT_EQ(ready, 0);
    m_standin.raiseEngineReady();
    EXPECT_EQ(ready, 1);
}

TEST_F(BrowserPackTest, CreateBrowserPassesTheAreaTheAddressAndTheSettings)
{
    struct Case
    {
        Text encoding;
        int javascript, plugins, crossOrigin, imageLoading, webgl;
    };
    // The first case leaves the encoding empty; every value from 0 to 2 of each setting must reach
    // the engine unchanged.
    const Case cases[] = {{"", 1, 1, 0, 0, 0}, {"GBK", 2, 0, 1, 2, 1}, {"utf-8", 0, 2, 2, 1, 2}};
    startEngine();
    for (const Case &c : cases) {
        m_area.defaultEncoding = c.encoding;
        m_area.javascript = c.javascript;
        m_area.plugins = c.plugins;
        m_area.crossOrigin = c.crossOrigin;
        m_area.imageLoading = c.imageLoading;
        m_area.webgl = c.webgl;
        PackCreateBrowser(m_area, "http://127.0.0.1/首页.html");

        StandinBrowser info{};
        // Each call creates one browser, so the newest index holds this case's settings; after
        // three cases the count is 3.
        ASSERT_TRUE(m_standin.browserInfo(m_standin.browserCount() - 1, &info));
        EXPECT_EQ(info.parent, m_area.nativeParent());
        EXPECT_EQ(std::string(info.url), "http://127.0.0.1/首页.html");
        EXPECT_EQ(std::string(info.settings.default_encoding), c.encoding);
        EXPECT_EQ(info.settings.javascript, c.javascript);
        EXPECT_EQ(info.settings.plugins, c.plugins);
        EXPECT_EQ(info.settings.cross_origin, c.crossOrigin);
        EXPECT_EQ(info.settings.image_loading, c.imageLoading);
        EXPECT_EQ(info.settings.webgl, c.webgl);
    }
    EXPECT_EQ(m_standin.browserCount(), 3);
}

TEST_F(BrowserPackTest, CreatedBrowserLeadsToItsWindowHandleAndBackToALoad)
{
    startEngine();
    const std::int32_t handle = createBrowserAndKeepHandle();
    StandinBrowser info{};
    ASSERT_TRUE(m_standin.browserInfo(0, &info));
    EXPECT_NE(handle, 0);
    EXPECT_EQ(handle, info.window_handle);

    // The Open road: query by handle, main frame, load, release.
    AquaBrowser browser = PackQueryBrowser(m_area, handle);
    ASSERT_FALSE(browser.empty());
    AquaFrame frame = PackGetMainFrame(browser);
    ASSERT_FALSE(frame.empty());
    // The address goes to the engine with its spaces and non-ASCII text untouched, while the empty
    // address loads nothing, so only one load is recorded.
    PackLoadUrl(frame, "  127.0.0.1/图.png ");
    PackLoadUrl(frame, "");
    PackReleaseFrame(frame);
    PackReleaseBrowser(browser);
    // Releasing empties the variables, and since the created event's host was given back too, no
    // reference remains.
    EXPECT_TRUE(frame.empty());
    EXPECT_TRUE(browser.empty());

    ASSERT_EQ(m_standin.loadedUrlCount(), 1);
    EXPECT_EQ(std::string(m_standin.loadedUrl(0)), "  127.0.0.1/图.png ");
    // The load is recorded against browser 0, the one whose handle was queried.
    EXPECT_EQ(m_standin.loadedUrlBrowser(0), 0);
    EXPECT_EQ(m_standin.liveReferences(), 0);
}

TEST_F(BrowserPackTest, HostWithoutAWindowGivesHandleZeroAndAnUnknownHandleNoBrowser)
{
    startEngine();
    // Starts at -1 so a handler that never ran cannot pass as handle 0.
    std::int32_t handle = -1;
    m_area.bind(EventKind::BrowserCreated, [&handle](const EventArgs &args) {
        AquaBrowserHost host = PackGetBrowserHost(*args.browser);
        EXPECT_FALSE(host.empty());
        handle = PackGetHostWindowHandle(host);
        PackReleaseHost(host);
        return NoResult;
    });
    // A browser without a window still has a host, but its handle is 0, and neither 0 nor an
    // unknown handle finds a browser.
    m_standin.raiseBrowserCreatedWindowless();
    EXPECT_EQ(handle, 0);
    EXPECT_TRUE(PackQueryBrowser(m_area, 0).empty());
    EXPECT_TRUE(PackQueryBrowser(m_area, 12345).empty());
}

TEST_F(BrowserPackTest, ResourceEventGivesTheRequestUrlAndTheHandlersAnswer)
{
    struct Case
    {
        Text url;
        EventResult answer;
        int expected; // what the engine hears: 1 goes on, 0 blocks
    };
    // NoResult and true both let the load go on and only false blocks; the empty address and the
    // 5000-character one must reach the handler unchanged.
    const Case cases[] = {
        {"http://127.0.0.1/a.png", NoResult, 1},
        {"http://127.0.0.1/b.js", false, 0},
        {"http://127.0.0.1/c.css", true, 1},
        {"http://127.0.0.1/图片/猫.JPG?w=1", NoResult, 1},
        {"", NoResult, 1},
        {"http://127.0.0.1/" + std::string(5000, 'x') + ".mp4", NoResult, 1},
    };
    startEngine();
    createBrowserAndKeepHandle();
    for (const Case &c : cases) {
        Text seen = "not raised";
        bool browserGiven = false;
        bool frameGiven = false;
        // Each round binds a handler over that round's locals; seen starts as "not raised", so a
        // handler that never ran shows up as a mismatch.
        m_area.bind(EventKind::ResourceLoadStart, [&](const EventArgs &args) {
            seen = PackGetRequestUrl(*args.request);
            browserGiven = !args.browser->empty();
            frameGiven = !args.frame->empty();
            return c.answer;
        });
        EXPECT_EQ(m_standin.raiseResourceLoadStart(0, c.url.c_str(), nullptr), c.expected);
        EXPECT_EQ(seen, c.url);
        EXPECT_TRUE(browserGiven);
        EXPECT_TRUE(frameGiven);
        // Every reference the event handed the handler is given back once the raise returns.
        EXPECT_EQ(m_standin.liveReferences(), 0);
    }
}

TEST_F(BrowserPackTest, ResourceEventBrowserIsTheOneThatLoads)
{
    startEngine();
    createBrowserAndKeepHandle();
    // Two browsers exist, and the event raised for index 1 must hand over the second one's
    // browser.
    const std::int32_t second = createBrowserAndKeepHandle();
    std::int32_t seenHandle = 0;
    m_area.bind(EventKind::ResourceLoadStart, [&seenHandle](const EventArgs &args) {
        AquaBrowserHost host = PackGetBrowserHost(*args.browser);
        seenHandle = PackGetHostWindowHandle(host);
        return NoResult;
    });
    m_standin.raiseResourceLoadStart(1, "http://127.0.0.1/x.png", nullptr);
    EXPECT_EQ(seenHandle, second);
}

TEST_F(BrowserPackTest, CopyDataFlagReachesTheHandlerAndComesBack)
{
    startEngine();
    createBrowserAndKeepHandle();
    for (const int initial : {0, 1}) {
        for (const bool written : {false, true}) {
            // seen starts as the opposite of the initial flag, so the check fails if the handler
            // never ran; the four rounds pair each initial flag with each written value.
            bool seen = !initial;
            m_area.bind(EventKind::ResourceLoadStart, [&](const EventArgs &args) {
                seen = *args.copyData;
                *args.copyData = written;
                return NoResult;
            });
            int flag = initial;
            m_standin.raiseResourceLoadStart(0, "http://127.0.0.1/a.png", &flag);
            EXPECT_EQ(seen, initial != 0);
            // Whatever the handler writes comes back in the engine's flag as 1 or 0.
            EXPECT_EQ(flag, written ? 1 : 0);
        }
    }
}

TEST_F(BrowserPackTest, HandlerMayReleaseOrLeaveTheEventObjects)
{
    startEngine();
    createBrowserAndKeepHandle();
    // Handlers may give back the event's browser and frame themselves; the pack must then not give
    // them back a second time.
    m_area.bind(EventKind::ResourceLoadStart, [](const EventArgs &args) {
        PackReleaseBrowser(*args.browser);
        PackReleaseFrame(*args.frame);
        return NoResult;
    });
    m_area.bind(EventKind::BrowserCreated, [](const EventArgs &args) {
        PackReleaseBrowser(*args.browser);
        return NoResult;
    });
    EXPECT_EQ(m_standin.raiseResourceLoadStart(0, "http://127.0.0.1/a.png", nullptr), 1);
    m_standin.raiseBrowserCreated(0);
    EXPECT_EQ(m_standin.misuseCount(), 0);
    EXPECT_EQ(m_standin.liveReferences(), 0);

    // The engine's objects outlive the handler: its browser still answers.
    AquaBrowser browser = PackQueryBrowser(m_area, 0x4001);
    EXPECT_FALSE(browser.empty());
}

TEST_F(BrowserPackTest, ThrowingHandlerLetsTheLoadGoOn)
{
    startEngine();
    createBrowserAndKeepHandle();
    // The handler reads the request URL and then throws; the load must still go on with 1 and no
    // reference may stay held.
    m_area.bind(EventKind::ResourceLoadStart, [](const EventArgs &args) -> EventResult {
        PackGetRequestUrl(*args.request);
        throw std::runtime_error("handler failed");
    });
    EXPECT_EQ(m_standin.raiseResourceLoadStart(0, "http://127.0.0.1/a.png", nullptr), 1);
    EXPECT_EQ(m_standin.liveReferences(), 0);
}

TEST_F(BrowserPackTest, ReferencesOfAQuitEngineAreGivenBackAndNotUsed)
{
    startEngine();
    const std::int32_t handle = createBrowserAndKeepHandle();
    AquaBrowser browser = PackQueryBrowser(m_area, handle);
    AquaFrame frame = PackGetMainFrame(browser);
    AquaBrowserHost host = PackGetBrowserHost(browser);
    ASSERT_FALSE(host.empty());
    // The test holds three references: the browser, its main frame and its host.
    EXPECT_EQ(m_standin.liveReferences(), 3);

    PackQuitEngine();
    // After quit the held objects answer as empty: handle 0, no main frame, and a load that
    // records nothing.
    EXPECT_EQ(PackGetHostWindowHandle(host), 0);
    EXPECT_TRUE(PackGetMainFrame(browser).empty());
    PackLoadUrl(frame, "http://127.0.0.1/late.html");
    EXPECT_EQ(m_standin.loadedUrlCount(), 0);

    // Each reference can still be given back after quit, so nothing stays live and every engine
    // object is gone.
    PackReleaseHost(host);
    PackReleaseFrame(frame);
    PackReleaseBrowser(browser);
    PackReleaseBrowser(browser); // empty now: nothing more is given back
    EXPECT_EQ(m_standin.liveReferences(), 0);
    EXPECT_EQ(m_standin.liveObjects(), 0);
}

TEST_F(BrowserPackTest, InitBrowserVarGivesBackWhatTheReferenceHeld)
{
    startEngine();
    const std::int32_t handle = createBrowserAndKeepHandle();
    AquaBrowser browser = PackQueryBrowser(m_area, handle);
    ASSERT_EQ(m_standin.liveReferences(), 1);
    // PackInitBrowserVar gives back what the variable held and leaves it empty.
    PackInitBrowserVar(browser);
    EXPECT_TRUE(browser.empty());
    EXPECT_EQ(m_standin.liveReferences(), 0);

    // Assigning over a held reference gives the old one back.
    browser = PackQueryBrowser(m_area, handle);
    // The second assignment gives back the reference from the first, so only one stays live.
    browser = PackQueryBrowser(m_area, handle);
    EXPECT_EQ(m_standin.liveReferences(), 1);
}

} // namespace
