// The window while a capture waits for a size request: it repaints and takes
// the user's typing, clicks and tab changes, and every command acts at once on
// what was clicked. Only an Open that will load an address, Enter that does
// so, and closing the window cut the wait short; they take effect once the
// capture has written its row, one at a time and never inside a dialog.

#include "browser_area.h"
#include "capture_fixture.h"
#include "pack.h"
#include "qt_dialogs.h"
#include "test_names.h"
#include "unanswered_lookups.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

namespace {

using Response = HttpTestServer::Response;

// A size request's answer that waits until the test lets it go (or ten
// seconds have passed, so that a test that fails still ends).
class HeldAnswer
{
public:
    HttpTestServer::Handler handler()
    {
        return [this](const HttpTestServer::Request &) {
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
            Response response;
            response.headers = {{"Content-Length", "1234"}};
            response.framing = HttpTestServer::Framing::AsGiven;
            return response;
        };
    }
    void hold()
    {
        const std::lock_guard lock(m_mutex);
        m_released = false;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
};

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
        m_server.addHandler("/answered-later.png", m_answer.handler());
    }

    void TearDown() override
    {
        m_answer.release();
        CaptureFixture::TearDown();
    }

    // Raises the resource event for `url`, with `during` run from the event
    // loop once `started` says that the size request is under way; the
    // handler's answer to the engine (0: the resource is not loaded).
    int captureWhile(const std::string &url, const std::function<bool()> &started,
                     const std::function<void()> &during)
    {
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(started());
            during();
        });
        return m_engine->resource(url);
    }

    // The same, for a resource of the local server at `path`.
    int captureWhile(const std::string &path, const std::function<void()> &during)
    {
        return captureWhile(
            m_server.url(path),
            [&] {
                return m_server.waitFor([&](const auto &log) {
                    return std::any_of(log.begin(), log.end(),
                                       [&](const auto &r) { return r.request.path == path; });
                });
            },
            during);
    }

    // Lets deferred events run.
    static void runDeferredEvents() { QTest::qWait(50); }

    QTreeView *filteredView() const
    {
        return qobject_cast<QTreeView *>(widget(u"超级列表框_筛选结果"));
    }

    std::vector<Text> titles(const ListView &list) const
    {
        std::vector<Text> all;
        for (int column = 0; column < ListGetColumnCount(list); ++column)
            all.push_back(ListGetColumnTitle(list, column));
        return all;
    }

    // Three rows in the filtered list, plain titles, nothing opened or copied.
    void freshLists()
    {
        ListDeleteAllRows(filtered());
        ListDeleteAllRows(other());
        addRow(filtered(), {"http://h/b.jpg", "jpg", "900"});
        addRow(filtered(), {"http://h/a.png", "png", "1000"});
        addRow(filtered(), {"http://h/c.mp4", "mp4", "0"});
        const std::vector<Text> plain{"网址", "类型", "大小(KB)"};
        for (int column = 0; column < 3; ++column)
            ListSetColumnTitle(filtered(), column, plain[static_cast<std::size_t>(column)]);
        m_opened.clear();
        m_messages.clear();
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Where the tests export, and what an export of the fresh lists writes.
    std::filesystem::path exportFile() const { return m_dir / "exported.txt"; }
    static constexpr const char *kFreshListsExported =
        "http://h/a.png\r\nhttp://h/b.jpg\r\nhttp://h/c.mp4\r\n";

    HeldAnswer m_answer;
};

// A size request that takes its time: answered late, or never.
struct SlowRequestCase
{
    const char *name;
    std::string path;
    bool endWithOpen; // a held request ends only when the user leaves the page
    Text size;
};

// Test names and failure messages show the case by its name.
void PrintTo(const SlowRequestCase &c, std::ostream *os)
{
    *os << c.name;
}

const SlowRequestCase kSlowRequestCases[] = {
    {"ASlowServer", "/slow.png", false, "1234"},
    {"ASilentServer", "/held.png", true, "0"},
};

class WhileASizeRequestWaits : public WaitingCapture,
                               public testing::WithParamInterface<SlowRequestCase>
{
};

TEST_P(WhileASizeRequestWaits, TheWindowTakesTheUser)
{
    const SlowRequestCase &c = GetParam();
    QWidget *filterBox = widget(u"编辑框_探测格式");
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
        [[maybe_unused]] const bool ticked =
            QTest::qWaitFor([&] { return LabelGetCaption(m_window->透明标签_常规数量) == "1"; });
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
    runDeferredEvents();
}

INSTANTIATE_TEST_SUITE_P(Cases, WhileASizeRequestWaits, testing::ValuesIn(kSlowRequestCases),
                         ByCaseName());

class CommandDuringAWait;

// A command given while a size request waits: `give` gives it and checks,
// still within the wait, that it has acted, and says with afterwards() what
// must stand once the capture has returned and deferred events have run.
struct CommandCase
{
    const char *name;
    void (CommandDuringAWait::*give)();
};

void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandDuringAWait : public WaitingCapture, public testing::WithParamInterface<CommandCase>
{
public:
    void copyFromThePopup();
    void sortByAHeaderClick();
    void deleteTheSelectedRow();
    void openARowByDoubleClick();
    void exportThenOpen();
    void openWhileTheSaveDialogIsOpen();
    void exportWithSeveralClicks();
    void replaceTheUrlAfterADoubleClick();

protected:
    void afterwards(std::function<void()> check) { m_afterwards = std::move(check); }

    std::function<void()> m_afterwards;
    int m_loadsBefore = 0;
    const std::vector<Text> m_down{"网址↓", "类型↓", "大小(KB)↓"};
};

const CommandCase kCommandCases[] = {
    {"ThePopupMenuComesAtTheClickAndCopiesTheRowClicked", &CommandDuringAWait::copyFromThePopup},
    {"AHeaderClickSortsAtOnce", &CommandDuringAWait::sortByAHeaderClick},
    {"DeleteActsOnTheRowSelectedWhateverTheFocusDoesNext",
     &CommandDuringAWait::deleteTheSelectedRow},
    {"ADoubleClickOpensItsRowAClickOnAnotherRowAfterwardsChangesNothing",
     &CommandDuringAWait::openARowByDoubleClick},
    {"ExportWritesTheListAsItStandsThenOpenWaitsForTheCapture",
     &CommandDuringAWait::exportThenOpen},
    {"AnOpenGivenWhileTheSaveDialogIsOpenRunsAfterTheExport",
     &CommandDuringAWait::openWhileTheSaveDialogIsOpen},
    {"ExportClicksOpenOneDialogAtATime", &CommandDuringAWait::exportWithSeveralClicks},
    {"ADoubleClickSelectsTheUrlBoxAtOnceSoTypingReplacesTheText",
     &CommandDuringAWait::replaceTheUrlAfterADoubleClick},
};

TEST_P(CommandDuringAWait, ActsAtOnceOnWhatWasClicked)
{
    freshLists();
    std::filesystem::remove(exportFile());
    m_answer.hold();
    captureWhile("/answered-later.png", [&] {
        (this->*GetParam().give)();
        m_answer.release();
    });
    runDeferredEvents();
    if (m_afterwards)
        m_afterwards();
    answerSaveDialogsFromTheList();
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandDuringAWait, testing::ValuesIn(kCommandCases), ByCaseName());

void CommandDuringAWait::copyFromThePopup()
{
    focus(filteredView());
    const QPoint row = RowCentre(filteredView(), 1); // b.jpg
    const QPoint clickedAt = filteredView()->viewport()->mapToGlobal(row);
    QCursor::setPos(clickedAt);
    // The popup shows while the click is handled.
    QTest::mousePress(filteredView()->viewport(), Qt::RightButton, {}, row);
    QTest::mouseRelease(filteredView()->viewport(), Qt::RightButton, {}, row);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->geometry().contains(clickedAt + QPoint(1, 1))) << "popup not at the click";
    popup->close();
    EXPECT_TRUE(RightClickAndChoose(filteredView(), row, QStringLiteral("复制")));
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return QApplication::clipboard()->text() == QStringLiteral("http://h/b.jpg"); }));
    afterwards(
        [] { EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://h/b.jpg")); });
}

void CommandDuringAWait::sortByAHeaderClick()
{
    focus(filteredView());
    QHeaderView *header = filteredView()->header();
    const QPoint onUrlTitle(header->sectionViewportPosition(0) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onUrlTitle);
    EXPECT_EQ(titles(filtered()), m_down);
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"1000", "900", "0"}));
    afterwards([this] {
        // The row came after the sort: it was placed by its address.
        EXPECT_EQ(titles(filtered()), m_down);
        EXPECT_EQ(ListGetRowCount(filtered()), 4);
    });
}

void CommandDuringAWait::deleteTheSelectedRow()
{
    focus(filteredView());
    const QPoint row = RowCentre(filteredView(), 1); // b.jpg
    QTest::mouseClick(filteredView()->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(RightClickAndChoose(filteredView(), row, QStringLiteral("删除")));
    focus(widget(u"编辑框_url"));
    EXPECT_EQ(column(filtered(), 0), (std::vector<Text>{"http://h/a.png", "http://h/c.mp4"}));
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量), "2");
    afterwards([this] {
        const std::vector<Text> urls = column(filtered(), 0);
        EXPECT_EQ(std::count(urls.begin(), urls.end(), "http://h/b.jpg"), 0);
        EXPECT_EQ(urls.size(), 3u);
    });
}

void CommandDuringAWait::openARowByDoubleClick()
{
    focus(filteredView());
    const QPoint first = RowCentre(filteredView(), 0); // a.png
    QTest::mouseClick(filteredView()->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(filteredView()->viewport(), Qt::LeftButton, {}, first);
    EXPECT_EQ(m_opened, std::vector<Text>{"http://h/a.png"});
    QTest::mouseClick(filteredView()->viewport(), Qt::LeftButton, {}, RowCentre(filteredView(), 2));
    afterwards([this] { EXPECT_EQ(m_opened, std::vector<Text>{"http://h/a.png"}); });
}

void CommandDuringAWait::exportThenOpen()
{
    const std::filesystem::path exported = exportFile();
    m_saveAnswers = {exported.string()};
    EditSetText(m_window->编辑框_url, m_server.url("/next.html"));
    m_loadsBefore = m_engine->loadedUrlCount();
    focus(widget(u"按钮_常规结果导出"));
    QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    letDialogsBeAnswered();
    EXPECT_EQ(ReadFileBytes(exported), kFreshListsExported);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "保存成功！");
    focus(widget(u"按钮_打开"));
    QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton);
    EXPECT_EQ(m_engine->loadedUrlCount(), m_loadsBefore);
    EXPECT_EQ(ListGetRowCount(filtered()), 3);
    afterwards([this, exported] {
        EXPECT_EQ(m_engine->loadedUrlCount(), m_loadsBefore + 1);
        EXPECT_EQ(ListGetRowCount(filtered()), 0);
        EXPECT_EQ(ReadFileBytes(exported), kFreshListsExported);
    });
}

void CommandDuringAWait::openWhileTheSaveDialogIsOpen()
{
    const std::filesystem::path exported = exportFile();
    EditSetText(m_window->编辑框_url, m_server.url("/next.html"));
    m_loadsBefore = m_engine->loadedUrlCount();
    int loadsWhenTheDialogClosed = -1;
    SetSaveDialogDriverForTest([&](QFileDialog &dialog) {
        QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton);
        QTest::qWait(50);
        loadsWhenTheDialogClosed = m_engine->loadedUrlCount();
        TypeIntoSaveDialog(dialog, QString::fromStdString(exported.string()));
        return true;
    });
    focus(widget(u"按钮_常规结果导出"));
    QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    letDialogsBeAnswered();
    EXPECT_EQ(loadsWhenTheDialogClosed, m_loadsBefore);
    EXPECT_EQ(ReadFileBytes(exported), kFreshListsExported);
    afterwards([this] {
        EXPECT_EQ(m_engine->loadedUrlCount(), m_loadsBefore + 1);
        EXPECT_EQ(ListGetRowCount(filtered()), 0);
    });
}

// The window is blocked while its dialog is open; a click that gets through
// all the same opens no second dialog.
void CommandDuringAWait::exportWithSeveralClicks()
{
    const std::filesystem::path exported = exportFile();
    const Text exportedRows = kFreshListsExported;
    int open = 0;
    int mostOpen = 0;
    int shown = 0;
    SetSaveDialogDriverForTest([&](QFileDialog &dialog) {
        mostOpen = std::max(mostOpen, ++open);
        ++shown;
        QTest::qWait(30); // the user takes a moment
        TypeIntoSaveDialog(dialog, QString::fromStdString(exported.string()));
        --open;
        return true;
    });
    focus(widget(u"按钮_常规结果导出"));
    QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    letDialogsBeAnswered();
    QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    letDialogsBeAnswered();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(mostOpen, 1);
    EXPECT_EQ(ReadFileBytes(exported), exportedRows + exportedRows);
    afterwards([exported, exportedRows] {
        EXPECT_EQ(ReadFileBytes(exported), exportedRows + exportedRows);
    });
}

void CommandDuringAWait::replaceTheUrlAfterADoubleClick()
{
    EditSetText(m_window->编辑框_url, "http://typed.example/page");
    QWidget *box = widget(u"编辑框_url");
    focus(box);
    QTest::mouseDClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(EditGetText(m_window->编辑框_url), "x");
    afterwards([this] {
        QWidget *box = widget(u"编辑框_url");
        focus(box);
        QTest::keyClicks(box, QStringLiteral("y"));
        EXPECT_EQ(EditGetText(m_window->编辑框_url), "xy");
    });
}

// The save dialog as the user sees it, open and not yet answered.
QFileDialog *openSaveDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Types the path into the open save dialog and confirms it, as its Save
// button does.
void confirmSaveDialog(QFileDialog &dialog, const std::filesystem::path &path)
{
    TypeIntoSaveDialog(dialog, QString::fromStdString(path.string()));
    static_cast<QDialog &>(dialog).accept(); // the Save button
}

TEST_F(WaitingCapture, ADialogOpenedDuringTheWaitLetsTheRowLandAndExportsTheListAtConfirm)
{
    freshLists();
    SetSaveDialogDriverForTest({});
    const std::filesystem::path exported = exportFile();
    m_answer.hold();
    captureWhile("/answered-later.png", [&] {
        focus(widget(u"按钮_常规结果导出"));
        QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
        // The size comes back while the user is still in the dialog.
        m_answer.release();
    });

    // The capture has written its row and returned; the dialog is still open.
    QFileDialog *dialog = openSaveDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(ListGetRowCount(filtered()), 4);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 0), m_server.url("/answered-later.png"));
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "1234");
    confirmSaveDialog(*dialog, exported);
    EXPECT_EQ(ReadFileBytes(exported),
              m_server.url("/answered-later.png") + "\r\n" + kFreshListsExported);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "保存成功！");
}

// Chooses the item at `path` ("排序/大到小" for an item of a submenu) in the
// open popup with the keyboard, as a user would.
void chooseInPopup(QMenu &popup, const QString &path)
{
    QMenu *menu = &popup;
    const QStringList steps = path.split(QLatin1Char('/'));
    for (const QString &step : steps) {
        QAction *found = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == step)
                found = action;
        ASSERT_NE(found, nullptr) << step.toStdString();
        menu->setActiveAction(found);
        if (!found->menu()) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        QTest::keyClick(menu, Qt::Key_Right);
        menu = found->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    }
}

class MenuOrDialogOpenedBeforeAWait;

// A popup or the save dialog opened while nothing waits; while it is open a
// size request starts and is still held when the user chooses, or a row lands
// above the row clicked. The item acts on the row that was right-clicked
// (c.mp4), and the export writes the list as it stands at confirm, both at
// once: no handler waits behind the size request.
struct OpenedBeforeCase
{
    const char *name;
    const char16_t *item;   // in the popup; nullptr: 导出 and its save dialog
    bool rowLandsWhileOpen; // else the request is held while the user chooses
    void (MenuOrDialogOpenedBeforeAWait::*check)();
};

void PrintTo(const OpenedBeforeCase &c, std::ostream *os)
{
    *os << c.name;
}

class MenuOrDialogOpenedBeforeAWait : public WaitingCapture,
                                      public testing::WithParamInterface<OpenedBeforeCase>
{
public:
    void checkDeleted()
    {
        std::vector<Text> left{"http://h/a.png", "http://h/b.jpg"};
        if (GetParam().rowLandsWhileOpen)
            left.insert(left.begin(), landed());
        EXPECT_EQ(column(filtered(), 0), left);
    }
    void checkCopied()
    {
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://h/c.mp4"));
    }
    void checkOpened() { EXPECT_EQ(m_opened, std::vector<Text>{"http://h/c.mp4"}); }
    void checkExported()
    {
        const Text content = GetParam().rowLandsWhileOpen ? landed() + "\r\n" + kFreshListsExported
                                                          : Text(kFreshListsExported);
        EXPECT_EQ(ReadFileBytes(exportFile()), content);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].text, "保存成功！");
    }
    void checkSortedLargestFirst()
    {
        if (GetParam().rowLandsWhileOpen)
            EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"1234", "1000", "900", "0"}));
        else
            EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"1000", "900", "0"}));
    }

protected:
    Text landed() const { return m_server.url("/answered-later.png"); }
};

using OpenedBefore = MenuOrDialogOpenedBeforeAWait;
const OpenedBeforeCase kOpenedBeforeCases[] = {
    {"DeleteWhileARequestStarts", u"删除", false, &OpenedBefore::checkDeleted},
    {"DeleteWhenARowLandsAbove", u"删除", true, &OpenedBefore::checkDeleted},
    {"CopyWhileARequestStarts", u"复制", false, &OpenedBefore::checkCopied},
    {"CopyWhenARowLandsAbove", u"复制", true, &OpenedBefore::checkCopied},
    {"OpenWhileARequestStarts", u"打开", false, &OpenedBefore::checkOpened},
    {"OpenWhenARowLandsAbove", u"打开", true, &OpenedBefore::checkOpened},
    {"ExportWhileARequestStarts", nullptr, false, &OpenedBefore::checkExported},
    {"ExportWhenARowLandsAbove", nullptr, true, &OpenedBefore::checkExported},
    // The sort items are in the same popup.
    {"LargestFirstWhileARequestStarts", u"排序/大到小", false,
     &OpenedBefore::checkSortedLargestFirst},
    {"LargestFirstWhenARowLandsAbove", u"排序/大到小", true,
     &OpenedBefore::checkSortedLargestFirst},
};

TEST_P(MenuOrDialogOpenedBeforeAWait, ActsAtOnceOnWhatWasClicked)
{
    const OpenedBeforeCase &c = GetParam();
    const std::filesystem::path exported = exportFile();
    SetSaveDialogDriverForTest({});
    freshLists();
    std::filesystem::remove(exported);
    // a.png selected; then c.mp4, the last row, right-clicked.
    focus(filteredView());
    QTest::mouseClick(filteredView()->viewport(), Qt::LeftButton, {}, RowCentre(filteredView(), 0));
    QMenu *popup = nullptr;
    QFileDialog *dialog = nullptr;
    if (c.item) {
        const QPoint clicked = RowCentre(filteredView(), 2);
        QTest::mousePress(filteredView()->viewport(), Qt::RightButton, {}, clicked);
        QTest::mouseRelease(filteredView()->viewport(), Qt::RightButton, {}, clicked);
        popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
    } else {
        focus(widget(u"按钮_常规结果导出"));
        QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
        dialog = openSaveDialog();
        ASSERT_NE(dialog, nullptr);
    }
    const auto choose = [&] {
        if (popup) {
            ASSERT_TRUE(popup->isVisible());
            chooseInPopup(*popup, QString::fromUtf16(c.item));
        } else {
            ASSERT_TRUE(dialog->isVisible());
            confirmSaveDialog(*dialog, exported);
        }
        // The chosen item runs as its menu command at the next turn.
        letDialogsBeAnswered();
        (this->*c.check)();
    };
    if (c.rowLandsWhileOpen) {
        m_answer.release();
        m_engine->resource(landed());
        ASSERT_EQ(ListGetCellText(filtered(), 0, 0), landed());
        choose();
    } else {
        m_answer.hold();
        captureWhile("/answered-later.png", [&] {
            choose();
            m_answer.release();
        });
    }
    runDeferredEvents();
    answerSaveDialogsFromTheList();
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuOrDialogOpenedBeforeAWait,
                         testing::ValuesIn(kOpenedBeforeCases), ByCaseName());

// Closing the window is deferred while a capture waits and runs once it has
// returned, at the top of the event loop, while the popup or the save dialog
// that the user opened before is still open: they go with the window,
// unanswered, and the run ends as usual.
class ClosingWithAPopupOrDialogOpen : public WaitingCapture,
                                      public testing::WithParamInterface<bool>
{
};

TEST_P(ClosingWithAPopupOrDialogOpen, EndsTheRunSoundly)
{
    const bool popup = GetParam();
    freshLists();
    SetSaveDialogDriverForTest({});
    EditSetText(m_window->编辑框_探测格式, "png|webm");
    QWidget *window = widget(u"编辑框_探测格式")->window();
    QPointer<QWidget> opened;
    if (popup) {
        focus(filteredView());
        const QPoint row = RowCentre(filteredView(), 0);
        QTest::mousePress(filteredView()->viewport(), Qt::RightButton, {}, row);
        QTest::mouseRelease(filteredView()->viewport(), Qt::RightButton, {}, row);
        opened = QApplication::activePopupWidget();
    } else {
        focus(widget(u"按钮_常规结果导出"));
        QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
        opened = openSaveDialog();
    }
    ASSERT_NE(opened, nullptr);
    captureWhile("/held.png", [&] {
        window->close();
        EXPECT_TRUE(window->isVisible());
    });
    runDeferredEvents();

    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(!opened || !opened->isVisible());
    EXPECT_FALSE(PackEngineLoaded());
    EXPECT_EQ(m_engine->quitCount(), 1);
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "png|webm");
    EXPECT_EQ(ListGetRowCount(filtered()), 4);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(std::filesystem::exists(exportFile()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingWithAPopupOrDialogOpen, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Popup" : "SaveDialog");
                         });

// An Open or Enter that loads nothing: it is not urgent, so the wait goes on.
struct LoadsNothingCase
{
    const char *name;
    bool browserExists;
    Text address;
    bool enter;
    bool handedOn = false; // to the engine, which loads nothing
};

void PrintTo(const LoadsNothingCase &c, std::ostream *os)
{
    *os << c.name;
}

const LoadsNothingCase kLoadsNothingCases[] = {
    {"TheOpenButtonWithAnEmptyUrlBox", true, "", false},
    {"EnterWithAnEmptyUrlBox", true, "", true},
    {"TheOpenButtonBeforeTheBrowserExists", false, "http://h/next", false},
    {"EnterBeforeTheBrowserExists", false, "http://h/next", true},
    // The box's text is handed on, and the engine makes no address of it.
    {"TheOpenButtonWithABoxOfSpaces", true, "   ", false, true},
    {"EnterWithABoxOfSpaces", true, "   ", true, true},
};

class AnOpenThatLoadsNothing : public WaitingCapture,
                               public testing::WithParamInterface<LoadsNothingCase>
{
};

TEST_P(AnOpenThatLoadsNothing, LeavesTheWaitAlone)
{
    const LoadsNothingCase &c = GetParam();
    const std::int32_t handle = BrowserWindowHandle;
    ListDeleteAllRows(filtered());
    m_server.clearLog();
    m_answer.hold();
    EditSetText(m_window->编辑框_url, c.address);
    BrowserWindowHandle = c.browserExists ? handle : 0;
    const int loadsBefore = m_engine->loadedUrlCount();
    captureWhile("/answered-later.png", [&] {
        if (c.enter)
            QTest::keyClick(widget(u"编辑框_url"), Qt::Key_Return);
        else
            QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton);
        m_answer.release();
    });
    runDeferredEvents();
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "1234");
    EXPECT_EQ(m_engine->loadedUrlCount(), loadsBefore + (c.handedOn ? 1 : 0));
    EXPECT_TRUE(m_server.waitFor(
        [](const auto &log) { return log.size() == 1 && log[0].finished && !log[0].closedEarly; }));
    BrowserWindowHandle = handle;
}

INSTANTIATE_TEST_SUITE_P(Cases, AnOpenThatLoadsNothing, testing::ValuesIn(kLoadsNothingCases),
                         ByCaseName());

// An Open that will load an address, given while a size request is held.
struct UrgentCase
{
    const char *name;
    std::function<void(QWidget *openButton, QWidget *urlBox)> act;
};

void PrintTo(const UrgentCase &c, std::ostream *os)
{
    *os << c.name;
}

const UrgentCase kUrgentCases[] = {
    {"TheOpenButton",
     [](QWidget *button, QWidget *) { QTest::mouseClick(button, Qt::LeftButton); }},
    {"EnterInTheUrlBox", [](QWidget *, QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }},
};

class UrgentOpen : public WaitingCapture, public testing::WithParamInterface<UrgentCase>
{
};

TEST_P(UrgentOpen, CutsAHeldSizeRequestShortAndTakesEffect)
{
    const UrgentCase &c = GetParam();
    const Text next = m_server.url("/next.html");
    m_server.clearLog();
    EditSetText(m_window->编辑框_url, next);
    const int loadsBefore = m_engine->loadedUrlCount();
    int loadsDuringWait = -1;
    const int heldAnswer = captureWhile("/held.png", [&] {
        c.act(widget(u"按钮_打开"), widget(u"编辑框_url"));
        loadsDuringWait = m_engine->loadedUrlCount();
    });
    // The request was given up: its row stands with size 0 until Open runs.
    EXPECT_EQ(loadsDuringWait, loadsBefore);
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");
    EXPECT_TRUE(m_server.waitFor(
        [](const auto &log) { return log.size() == 1 && log[0].finished && log[0].closedEarly; }));
    // The page is about to go: neither the cut resource nor one the engine
    // raises before Open runs is loaded, while their rows are written.
    EXPECT_EQ(heldAnswer, 0);
    EXPECT_EQ(m_engine->resource(m_server.url("/late.png")), 0);
    EXPECT_EQ(ListGetRowCount(filtered()), 2);

    runDeferredEvents();
    EXPECT_EQ(ListGetRowCount(filtered()), 0);
    ASSERT_EQ(m_engine->loadedUrlCount(), loadsBefore + 1);
    EXPECT_EQ(Text(m_engine->loadedUrl(loadsBefore)), next);
    // Once Open has run, the new page's resources load as ever.
    EXPECT_EQ(m_engine->resource(m_server.url("/after.png")), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrgentOpen, testing::ValuesIn(kUrgentCases), ByCaseName());

TEST_F(WaitingCapture, OpenCutsAWaitForANameLookupThatNeverAnswers)
{
    const UnansweredLookups lookups;
    EditSetText(m_window->编辑框_url, m_server.url("/next.html"));
    const int loadsBefore = m_engine->loadedUrlCount();
    const std::string url = "http://pictures" + std::string(kUnansweredDomain) + "/a.png";
    captureWhile(
        url, [&] { return lookups.waitUntilWaiting(1); },
        [&] { QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton); });
    // The row was written while the lookup still waited.
    EXPECT_EQ(lookups.waiting(), 1);
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 0), url);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");

    runDeferredEvents();
    EXPECT_EQ(ListGetRowCount(filtered()), 0);
    EXPECT_EQ(m_engine->loadedUrlCount(), loadsBefore + 1);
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

TEST_F(WaitingCapture, WaitsThatBeginWhileOpenIsDeferredEndAtOnce)
{
    EditSetText(m_window->编辑框_url, m_server.url("/next.html"));
    captureWhile("/held.png", [&] { QTest::mouseClick(widget(u"按钮_打开"), Qt::LeftButton); });
    // The engine raises the next resource before the deferred Open has run.
    m_engine->resource(m_server.url("/held-too.png"));
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"0", "0"}));

    runDeferredEvents();
    EXPECT_EQ(ListGetRowCount(filtered()), 0);
}

TEST_F(WaitingCapture, EscWhileASizeRequestIsHeldClosesTheWindowAfterTheCapture)
{
    EditSetText(m_window->编辑框_探测格式, "png|webm");
    captureWhile("/held.png", [&] { QTest::keyClick(widget(u"编辑框_探测格式"), Qt::Key_Escape); });
    ASSERT_EQ(ListGetRowCount(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), 0, 2), "0");

    runDeferredEvents();
    EXPECT_FALSE(widget(u"编辑框_探测格式")->window()->isVisible());
    EXPECT_FALSE(PackEngineLoaded());
    EXPECT_EQ(m_engine->quitCount(), 1);
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "png|webm");
}

TEST_F(WaitingCapture, EscWhileASaveDialogIsOpenInAWaitClosesTheWindowOnceTheExportIsDone)
{
    const std::filesystem::path exported = exportFile();
    freshLists();
    EditSetText(m_window->编辑框_探测格式, "png|webm");
    QWidget *window = widget(u"编辑框_探测格式")->window();
    bool openWhenTheDialogClosed = false;
    bool engineWhenExported = false;
    SetSaveDialogDriverForTest([&](QFileDialog &dialog) {
        QTest::keyClick(widget(u"编辑框_探测格式"), Qt::Key_Escape);
        QTest::qWait(50);
        openWhenTheDialogClosed = window->isVisible();
        TypeIntoSaveDialog(dialog, QString::fromStdString(exported.string()));
        return true;
    });
    SetMessageBoxHandlerForTest([&](const MessageBoxCall &call) {
        m_messages.push_back(call);
        engineWhenExported = PackEngineLoaded();
        return 0;
    });
    captureWhile("/held.png", [&] {
        focus(widget(u"按钮_常规结果导出"));
        QTest::mouseClick(widget(u"按钮_常规结果导出"), Qt::LeftButton);
    });
    runDeferredEvents();

    EXPECT_TRUE(openWhenTheDialogClosed);
    EXPECT_TRUE(engineWhenExported);
    EXPECT_EQ(ReadFileBytes(exported), kFreshListsExported);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(PackEngineLoaded());
    EXPECT_EQ(m_engine->quitCount(), 1);
    EXPECT_EQ(ReadFileBytes(configDir() / "config.txt"), "png|webm");
}

} // namespace
