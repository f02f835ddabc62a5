// The real engine end to end: a local page opened through the URL box, every
// resource it loads captured with the server's exact length.

#include "browser_area.h"
#include "capture.h"
#include "event_loop_wait.h"
#include "http_test_server.h"
#include "main_window_fixture.h"
#include "pack.h"
#include "process_tree.h"
#include "qt_dialogs.h"
#include "real_engine_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct Resource
{
    std::string path;
    std::string body;
    bool chunked = false;
};

// Twelve sub-resources of known lengths, one of them sent without a length.
std::vector<Resource> pageResources()
{
    std::vector<Resource> resources;
    const auto bytes = [](std::size_t n, char fill) { return std::string(n, fill); };
    // Tiny valid pictures are not needed: the engine requests an <img> whatever it holds.
    resources.push_back({"/img/one.png", bytes(1111, 'p')});
    resources.push_back({"/img/two.jpg", bytes(2222, 'j')});
    resources.push_back({"/img/three.gif", bytes(333, 'g')});
    resources.push_back({"/img/Four.JPG", bytes(4444, 'J')});
    resources.push_back({"/media/clip.mp4", bytes(55555, 'm')});
    resources.push_back({"/js/a.js", "var a = 1;"});
    resources.push_back({"/js/b.js?v=1.2", "var b = 2;"});
    resources.push_back({"/js/c.js", "var c = 3;" + bytes(100, ' ')});
    resources.push_back({"/css/a.css", "body { margin: 0 }"});
    resources.push_back({"/css/b.css", "p { color: #333 }"});
    resources.push_back({"/css/c.css", "h1 { color: #666 }" + bytes(50, ' ')});
    resources.push_back({"/data/chunked.txt", bytes(3000, 'c'), true});
    return resources;
}

std::string pageHtml()
{
    return "<!doctype html><html><head><meta charset=utf-8>"
           "<link rel=icon href=data:,>"
           "<link rel=stylesheet href=/css/a.css><link rel=stylesheet href=/css/b.css>"
           "<link rel=stylesheet href=/css/c.css>"
           "<script src=/js/a.js></script><script src=\"/js/b.js?v=1.2\"></script>"
           "<script src=/js/c.js></script></head><body>"
           "<img src=/img/one.png><img src=/img/two.jpg><img src=/img/three.gif>"
           "<img src=/img/Four.JPG><video src=/media/clip.mp4 preload=auto></video>"
           "<script>fetch('/data/chunked.txt');</script></body></html>";
}

class RealEngine : public RealEngineFixture
{
protected:
    void servePages() override
    {
        m_server.addText("/page.html", pageHtml(), "text/html");
        for (const Resource &r : pageResources()) {
            HttpTestServer::Response response;
            response.body = r.body;
            if (r.chunked)
                response.framing = HttpTestServer::Framing::Chunked;
            m_server.addRoute(r.path.substr(0, r.path.find('?')), response);
        }
    }

    // Rows of both lists by URL: {list, type, size}.
    std::map<Text, std::vector<Text>> rowsByUrl() const
    {
        std::map<Text, std::vector<Text>> rows;
        const ListView &filtered = m_window->超级列表框_筛选结果;
        const ListView &other = m_window->超级列表框_其他结果;
        for (int row = 0; row < ListGetRowCount(filtered); ++row)
            rows[ListGetCellText(filtered, row, 0)] = {
                "filtered", ListGetCellText(filtered, row, 1), ListGetCellText(filtered, row, 2)};
        for (int row = 0; row < ListGetRowCount(other); ++row)
            rows[ListGetCellText(other, row, 0)] = {"other", "", ListGetCellText(other, row, 1)};
        return rows;
    }

    bool allCaptured() const
    {
        const auto rows = rowsByUrl();
        for (const Resource &r : pageResources())
            if (!rows.count(m_server.url(r.path)))
                return false;
        return true;
    }

    void openPage()
    {
        EditSetText(m_window->编辑框_url, m_server.url("/page.html"));
        QWidget *box = widget(u"编辑框_url");
        m_window->选择夹1.setCurrentPage(0);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(RealEngine, EveryResourceOnceInTheRightListWithItsLength)
{
    ASSERT_TRUE(waitForBrowser());
    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));

    const auto rows = rowsByUrl();
    for (const Resource &r : pageResources()) {
        SCOPED_TRACE(r.path);
        const std::vector<Text> &row = rows.at(m_server.url(r.path));
        Text type = r.path.substr(r.path.rfind('.') + 1);
        CharLowerInPlace(type);
        const bool filtered = FindTextFirst("jpg|png|mp4", type) != -1;
        EXPECT_EQ(row[0], filtered ? "filtered" : "other");
        if (filtered) {
            EXPECT_EQ(row[1], type);
        }
        EXPECT_EQ(row[2], r.chunked ? "0" : std::to_string(r.body.size()));
    }
    // Every URL once, in ascending order, in each list.
    for (const ListView *list : {&m_window->超级列表框_筛选结果, &m_window->超级列表框_其他结果}) {
        const std::vector<Text> urls = column(*list, 0);
        EXPECT_TRUE(std::is_sorted(urls.begin(), urls.end()));
        for (const Resource &r : pageResources())
            EXPECT_LE(std::count(urls.begin(), urls.end(), m_server.url(r.path)), 1);
    }
    const Text filteredCount = ConvertToText(ListGetRowCount(m_window->超级列表框_筛选结果));
    const Text otherCount = ConvertToText(ListGetRowCount(m_window->超级列表框_其他结果));
    EXPECT_TRUE(WaitInEventLoop(
        [&] {
            return LabelGetCaption(m_window->透明标签_常规数量) == filteredCount &&
                   LabelGetCaption(m_window->透明标签_其他数量) == otherCount;
        },
        1000));
}

TEST_F(RealEngine, OpeningTheSameAddressAgainRequestsEveryResourceAgain)
{
    ASSERT_TRUE(waitForBrowser());
    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    std::map<std::string, int> before;
    for (const Resource &r : pageResources())
        before[r.path] = m_server.requestCount(r.path.substr(0, r.path.find('?')));

    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    // The browser's own request follows the size probe once the handler
    // returned: wait for both of every resource.
    const auto requestedAgain = [&] {
        for (const Resource &r : pageResources())
            if (m_server.requestCount(r.path.substr(0, r.path.find('?'))) < before[r.path] + 2)
                return false;
        return true;
    };
    EXPECT_TRUE(WaitInEventLoop(requestedAgain, 30000));
}

// The engine may start a renderer ahead of the next page, or not yet have.
constexpr int kSpareRenderer = 1;

int helperProcessCount()
{
    int count = 0;
    for (const auto &[pid, process] : DescendantProcesses())
        count += process.name == "Vadida.exe" ? 1 : 0;
    return count;
}

// A page of twenty pictures whose every request, the browser's and the size
// probe's, takes 300 ms.
class SlowPage : public RealEngine
{
protected:
    void SetUp() override
    {
        std::string html = "<!doctype html><link rel=icon href=data:,><body>";
        for (int i = 0; i < 20; ++i)
            html += "<img src=/slow/" + std::to_string(i) + ".png>";
        m_server.addText("/slow.html", html, "text/html");
        for (int i = 0; i < 20; ++i)
            m_server.addHandler("/slow/" + std::to_string(i) + ".png",
                                [](const HttpTestServer::Request &) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                    HttpTestServer::Response response;
                                    response.body = std::string(700, 's');
                                    return response;
                                });
        RealEngine::SetUp();
    }

    bool rowsFromThePage(const char *prefix) const
    {
        for (const auto &[url, row] : rowsByUrl())
            if (url.rfind(m_server.url(prefix), 0) == 0)
                return true;
        return false;
    }

    void open(const std::string &path)
    {
        EditSetText(m_window->编辑框_url, m_server.url(path));
        m_window->选择夹1.setCurrentPage(0);
        QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);
    }
};

TEST_F(SlowPage, OpenDuringASlowLoadLeavesNothingOfTheEarlierPage)
{
    ASSERT_TRUE(waitForBrowser());
    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    const int helpersWithOnePage = helperProcessCount();

    open("/slow.html");
    ASSERT_TRUE(WaitInEventLoop([this] { return rowsFromThePage("/slow/"); }, 30000));
    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    // Whatever the earlier page still had waiting has had time to land.
    WaitInEventLoop([] { return false; }, 1000);

    EXPECT_FALSE(rowsFromThePage("/slow/"));
    EXPECT_LE(helperProcessCount(), helpersWithOnePage + kSpareRenderer);
    // The earlier page's pictures were not all asked for: it went at once.
    int slowRequests = 0;
    for (int i = 0; i < 20; ++i)
        slowRequests += m_server.requestCount("/slow/" + std::to_string(i) + ".png");
    EXPECT_LT(slowRequests, 40);
}

TEST_F(SlowPage, RepeatedOpensKeepTheHelperProcessesFlat)
{
    ASSERT_TRUE(waitForBrowser());
    openPage();
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    const int helpersWithOnePage = helperProcessCount();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        openPage();
        ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    }
    WaitInEventLoop([] { return false; }, 500);
    EXPECT_LE(helperProcessCount(), helpersWithOnePage + kSpareRenderer);
}

// While a capture waits, the user opens the popup menu and the save dialog
// and takes a while in them; the engine must still raise no resource event
// until the capture has returned.
TEST_F(SlowPage, NoResourceEventIsRaisedWhileOneWaits)
{
    ASSERT_TRUE(waitForBrowser());
    int depth = 0;
    int deepest = 0;
    int raised = 0;
    bool popupShown = false;
    bool dialogShown = false;
    const auto holdPopupOpen = [&] {
        QTimer::singleShot(1000, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                popupShown = true;
                popup->close();
            }
        });
        auto *list = qobject_cast<QAbstractItemView *>(widget(u"超级列表框_筛选结果"));
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(20, 20));
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    };
    SetSaveDialogDriverForTest([&](QFileDialog &) {
        dialogShown = true;
        QTest::qWait(1000); // the user looks for a folder
        return false;
    });
    m_window->水星领航员1.bind(EventKind::ResourceLoadStart, [&](const EventArgs &args) {
        deepest = std::max(deepest, ++depth);
        if (++raised == 3)
            QTimer::singleShot(50, holdPopupOpen);
        if (raised == 6)
            QTimer::singleShot(50, [&] { m_window->按钮_常规结果导出.raise(EventKind::Clicked); });
        OnResourceRequest(*m_window, *args.browser, *args.frame, *args.request, *args.copyData);
        --depth;
        return NoResult;
    });
    open("/slow.html");
    const auto allSlowRows = [&] {
        int rows = 0;
        for (const auto &[url, row] : rowsByUrl())
            rows += url.rfind(m_server.url("/slow/"), 0) == 0 && row[2] == "700" ? 1 : 0;
        return rows == 20;
    };
    ASSERT_TRUE(WaitInEventLoop(allSlowRows, 60000));
    EXPECT_TRUE(popupShown);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(deepest, 1);
}

// A page of thirty pictures whose size requests are never answered, while the
// browser's own requests would be: the first capture waits until an Open cuts
// it. The Open must leave nothing of the page running: the browser asks for
// none of its other pictures, which would reach the server without a size
// request (the server tells the two apart by the browser's User-Agent).
class PageOfUnansweredSizes : public RealEngine
{
protected:
    static constexpr int kPictures = 30;

    void SetUp() override
    {
        std::string html = "<!doctype html><link rel=icon href=data:,><body>";
        for (int i = 0; i < kPictures; ++i)
            html += "<img src=/unanswered/" + std::to_string(i) + ".png>";
        m_server.addText("/unanswered.html", html, "text/html");
        for (int i = 0; i < kPictures; ++i)
            m_server.addHandler("/unanswered/" + std::to_string(i) + ".png",
                                [](const HttpTestServer::Request &request) {
                                    HttpTestServer::Response response;
                                    response.body = std::string(100, 'u');
                                    response.neverAnswer = !fromTheBrowser(request);
                                    return response;
                                });
        RealEngine::SetUp();
    }

    static bool fromTheBrowser(const HttpTestServer::Request &request)
    {
        return request.header("User-Agent").find("Mozilla") != std::string::npos;
    }

    // Requests of the page's pictures: {made by the browser, size requests}.
    std::pair<int, int> pictureRequests() const
    {
        std::pair<int, int> counts;
        for (const auto &record : m_server.requests()) {
            if (record.request.path.rfind("/unanswered/", 0) != 0)
                continue;
            ++(fromTheBrowser(record.request) ? counts.first : counts.second);
        }
        return counts;
    }
};

TEST_F(PageOfUnansweredSizes, AnOpenLeavesNoLoadOfTheReplacedPage)
{
    ASSERT_TRUE(waitForBrowser());
    EditSetText(m_window->编辑框_url, m_server.url("/unanswered.html"));
    m_window->选择夹1.setCurrentPage(0);
    // 3 s after the first size request went out, while it still waits, the
    // user opens another page: from the event loop, as a key comes.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (pictureRequests().second == 0)
            return;
        poll.stop();
        QTimer::singleShot(3000, [this] { openPage(); });
    });
    poll.start(10);
    QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);
    ASSERT_TRUE(WaitInEventLoop([this] { return allCaptured(); }, 60000));
    // Whatever the replaced page still had queued has had time to go out.
    WaitInEventLoop([] { return false; }, 3000);

    // At most the picture whose capture the Open cut may still be loaded.
    const auto [byTheBrowser, sizeRequests] = pictureRequests();
    EXPECT_LE(byTheBrowser, 1);
    EXPECT_LE(byTheBrowser, sizeRequests);
    // Every resource the browser asked the server for went through the capture.
    const auto log = m_server.requests();
    for (const auto &record : log) {
        if (!fromTheBrowser(record.request))
            continue;
        const auto sizeRequestOfIt = [&](const HttpTestServer::RequestRecord &other) {
            return !fromTheBrowser(other.request) && other.request.target == record.request.target;
        };
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), sizeRequestOfIt))
            << record.request.target << " was loaded without its size request";
    }
}

TEST_F(RealEngine, EscWhileASizeRequestIsHeldClosesTheWindowAtOnce)
{
    HttpTestServer::Response silent;
    silent.neverAnswer = true;
    m_server.addRoute("/held/pic.png", silent);
    m_server.addText("/held.html",
                     "<!doctype html><link rel=icon href=data:,><img src=/held/pic.png>",
                     "text/html");
    ASSERT_TRUE(waitForBrowser());
    EditSetText(m_window->编辑框_探测格式, "png|webm");
    EditSetText(m_window->编辑框_url, m_server.url("/held.html"));
    QWidget *filterBox = widget(u"编辑框_探测格式");
    QWidget *window = filterBox->window();
    QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);

    // Esc as soon as the size request waits for the silent server; the
    // window goes long before the request's own limits would end it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (m_server.requestCount("/held/pic.png") == 0)
            return;
        poll.stop();
        QTest::keyClick(filterBox, Qt::Key_Escape);
    });
    poll.start(10);
    ASSERT_TRUE(WaitInEventLoop([&] { return !window->isVisible(); }, 10000));
    EXPECT_FALSE(PackEngineLoaded());
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "png|webm");
}

} // namespace
