// The window while a capture waits for a size request: it repaints and takes
// the user's typing, clicks and tab changes; handlers the user's events would
// run wait until the capture has written its row, and run then in order; Open,
// Enter in the URL box and closing the window cut the wait short.

#include "capture_fixture.h"
#include "pack.h"

#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Response = HttpTestServer::Response;

class WaitingCapture : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        // Answered after a while, with a length.
        m_server.addHandler("/slow.png", [](const HttpTestServer::Request &) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            Response response;
            response.headers = {{"Content-Length", "1234"}};
            response.framing = HttpTestServer::Framing::AsGiven;
            return response;
        });
        // Never answered: the request waits until the client gives it up.
        Response silent;
        silent.neverAnswer = true;
        m_server.addRoute("/held.png", silent);
        m_server.addRoute("/held-too.png", silent);
    }

    // Raises the resource event for `path`, with `during` run from the event
    // loop once the size request is under way.
    void captureWhile(const std::string &path, const std::function<void()> &during)
    {
        const std::string url = m_server.url(path);
        QTimer::singleShot(0, [&] {
            m_server.waitFor([&](const auto &log) {
                return std::any_of(log.begin(), log.end(),
                                   [&](const auto &r) { return r.request.path == path; });
            });
            during();
        });
        m_engine->resource(url);
    }

    // Lets held events run.
    static void runHeldEvents() { QTest::qWait(50); }

    QTreeView *filteredView() const
    {
        return qobject_cast<QTreeView *>(widget(u"超级列表框_筛选结果"));
    }
};

TEST_F(WaitingCapture, TheWindowTakesTheUserWhileASizeRequestWaits)
{
    struct Case
    {
        const char *name;
        std::string path;
        bool endWithOpen; // a held request ends only when the user leaves the page
        Text size;
    };
    const Case cases[] = {
        {"a slow server", "/slow.png", false, "1234"},
        {"a silent server", "/held.png", true, "0"},
    };
    QWidget *filterBox = widget(u"编辑框_探测格式");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ListDeleteAllRows(filtered());
        addRow(filtered(), {"http://a.example/first.png", "png", "5"});
        EditSetText(m_window->编辑框_探测格式, "jpg|png|mp4");
        LabelSetCaption(m_window->透明标签_常规数量, "0");
        m_window->选择夹1.setCurrentPage(0);
        int ticksDuringWait = 0;
        Text countDuringWait;
        int pageDuringWait = -1;
        captureWhile(c.path, [&] {
            QTimer ticks;
            QObject::connect(&ticks, &QTimer::timeout, [&] { ++ticksDuringWait; });
            ticks.start(10);
            filterBox->setFocus();
            QTest::keyClick(filterBox, Qt::Key_End);
            QTest::keyClicks(filterBox, QStringLiteral(u"|gif"));
            m_window->选择夹1.setCurrentPage(1);
            pageDuringWait = m_window->选择夹1.currentPage();
            // The count timer ticks on: the label catches up with the list.
            [[maybe_unused]] const bool ticked = QTest::qWaitFor(
                [&] { return LabelGetCaption(m_window->透明标签_常规数量) == "1"; });
            countDuringWait = LabelGetCaption(m_window->透明标签_常规数量);
            if (c.endWithOpen)
                QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton);
        });

        EXPECT_GT(ticksDuringWait, 0);
        EXPECT_EQ(pageDuringWait, 1);
        EXPECT_EQ(countDuringWait, "1");
        // What was typed during the wait counts for the capture that waited.
        EXPECT_EQ(EditGetText(m_window->编辑框_探测格式), "jpg|png|mp4|gif");
        ASSERT_EQ(ListGetRowCount(filtered()), 2);
        const int row = ListGetCellText(filtered(), 0, 0) == m_server.url(c.path) ? 0 : 1;
        EXPECT_EQ(ListGetCellText(filtered(), row, 0), m_server.url(c.path));
        EXPECT_EQ(ListGetCellText(filtered(), row, 2), c.size);
        runHeldEvents();
    }
}

TEST_F(WaitingCapture, ASortClickedDuringTheWaitRunsOnceTheRowIsWhole)
{
    // By URL the new row lands between the two; by size it goes to an end.
    addRow(filtered(), {m_server.url("/a.png"), "png", "50"});
    addRow(filtered(), {m_server.url("/z.png"), "png", "500"});
    int rowsWhenSorted = -1;
    captureWhile("/slow.png", [&] {
        QHeaderView *header = filteredView()->header();
        const QPoint onSizeTitle(header->sectionViewportPosition(2) + 20, header->height() / 2);
        m_window->选择夹1.setCurrentPage(1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSizeTitle);
        rowsWhenSorted = ListGetRowCount(filtered());
    });
    runHeldEvents();

    EXPECT_EQ(rowsWhenSorted, 2) << "no row was added while the capture waited";
    const std::vector<Text> sizes = column(filtered(), 2);
    ASSERT_EQ(sizes.size(), 3u);
    const auto bySize = [](const Text &a, const Text &b) { return std::stoll(a) < std::stoll(b); };
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end(), bySize) ||
                std::is_sorted(sizes.rbegin(), sizes.rend(), bySize))
        << sizes[0] << " " << sizes[1] << " " << sizes[2];
}

struct UrgentCase
{
    const char *name;
    std::function<void(QWidget *openButton, QWidget *urlBox)> act;
};

TEST_F(WaitingCapture, OpenAndEnterCutAHeldSizeRequestShortAndTakeEffect)
{
    const UrgentCase cases[] = {
        {"the Open button",
         [](QWidget *button, QWidget *) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"Enter in the URL box",
         [](QWidget *, QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }},
    };
    const Text next = m_server.url("/next.html");
    for (const UrgentCase &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearLog();
        EditSetText(m_window->编辑框_url, next);
        const int loadsBefore = m_engine->loadedUrlCount();
        int loadsDuringWait = -1;
        captureWhile("/held.png", [&] {
            c.act(widget(u"按钮_打开"), widget(u"编辑框_url"));
            loadsDuringWait = m_engine->loadedUrlCount();
        });
        // The request was given up: its row stands with size 0 until Open runs.
        EXPECT_EQ(loadsDuringWait, loadsBefore);
        ASSERT_EQ(ListGetRowCount(filtered()), 1);
        EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");
        EXPECT_TRUE(m_server.waitFor([](const auto &log) {
            return log.size() == 1 && log[0].finished && log[0].closedEarly;
        }));

        runHeldEvents();
        EXPECT_EQ(ListGetRowCount(filtered()), 0);
        ASSERT_EQ(m_engine->loadedUrlCount(), loadsBefore + 1);
        EXPECT_EQ(Text(m_engine->loadedUrl(loadsBefore)), next);
    }
}

TEST_F(WaitingCapture, TypingInTheUrlBoxDoesNotCutTheWait)
{
    captureWhile("/slow.png", [&] {
        QWidget *box = widget(u"编辑框_url");
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral(u"x"));
    });
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "1234");
}

TEST_F(WaitingCapture, WaitsThatBeginWhileOpenIsHeldEndAtOnce)
{
    EditSetText(m_window->编辑框_url, m_server.url("/next.html"));
    captureWhile("/held.png", [&] { QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton); });
    // The engine raises the next resource before the held Open has run.
    m_engine->resource(m_server.url("/held-too.png"));
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"0", "0"}));

    runHeldEvents();
    EXPECT_EQ(ListGetRowCount(filtered()), 0);
}

TEST_F(WaitingCapture, EscWhileASizeRequestIsHeldClosesTheWindowAfterTheCapture)
{
    EditSetText(m_window->编辑框_探测格式, "png|webm");
    captureWhile("/held.png", [&] { QTest::keyClick(widget(u"编辑框_探测格式"), Qt::Key_Escape); });
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");

    runHeldEvents();
    EXPECT_FALSE(widget(u"编辑框_探测格式")->window()->isVisible());
    EXPECT_FALSE(PackEngineLoaded());
    EXPECT_EQ(m_engine->quitCount(), 1);
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "png|webm");
}

} // namespace
