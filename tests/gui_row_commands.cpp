// Row commands and size sorts on the real lists: focus rules, the popup menu,
// the clipboard, the opener, deletion and the sort arrows in the titles.

#include "main_window_fixture.h"
#include "row_commands.h"
#include "size_sort.h"
#include "test_names.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

namespace {

// Each test starts from a running program with three rows in the filtered list and two in the
// other. The clipboard holds "before", so a command that leaves the clipboard alone can be told
// apart from one that writes empty text.
class RowCommands : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        startProgram();
        // These rows go in out of address order. The tests below read them as a.png (1000), b.jpg
        // (900), c.mp4 (0), so row 1 is b.jpg and row 2 is c.mp4.
        addRow(filtered(), {"http://h/b.jpg", "jpg", "900"});
        addRow(filtered(), {"http://h/a.png", "png", "1000"});
        addRow(filtered(), {"http://h/c.mp4", "mp4", "0"});
        // The other list has two columns, address and size, with no type column; its rows read as
        // x.js (5), y.css (7).
        addRow(other(), {"http://h/x.js", "5"});
        addRow(other(), {"http://h/y.css", "7"});
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // The list objects that the row-command functions take.
    ListView &filtered() { return m_window->超级列表框_筛选结果; }
    ListView &other() { return m_window->超级列表框_其他结果; }
    // The same two lists as Qt widgets, found by object name, for focus and for real mouse clicks.
    QWidget *filteredWidget() { return widget(u"超级列表框_筛选结果"); }
    QWidget *otherWidget() { return widget(u"超级列表框_其他结果"); }

    QString clipboard() const { return QApplication::clipboard()->text(); }

    // Collects every column title in column order, so a test can check the sort arrow added to
    // each title at once.
    std::vector<Text> titles(const ListView &list) const
    {
        std::vector<Text> all;
        for (int column = 0; column < ListGetColumnCount(list); ++column)
            all.push_back(ListGetColumnTitle(list, column));
        return all;
    }
};

struct FocusCase
{
    const char *name;
    // Object name of the widget that gets focus before the menu commands run.
    const char16_t *focused;
    const char *copied; // nullptr: the clipboard is left alone
};

// Test names and failure messages show the case by its name.
void PrintTo(const FocusCase &c, std::ostream *os)
{
    *os << c.name;
}

// Row 1 is selected in both lists, so only focus decides which list acts. Row 1 of the filtered
// list is b.jpg and row 1 of the other list is y.css. Focusing the url box means no list acts.
const FocusCase kFocusCases[] = {
    {"FilteredList", u"超级列表框_筛选结果", "http://h/b.jpg"},
    {"OtherList", u"超级列表框_其他结果", "http://h/y.css"},
    {"NeitherList", u"编辑框_url", nullptr},
};

class FocusRules : public RowCommands, public testing::WithParamInterface<FocusCase>
{
};

TEST_P(FocusRules, MenuCommandsActOnTheFocusedListOnly)
{
    const FocusCase &c = GetParam();
    // Both lists have a selection, so acting on the wrong list would show up as the wrong address.
    ListSetSelectedRow(filtered(), 1);
    ListSetSelectedRow(other(), 1);
    focus(widget(c.focused));

    OnCopyMenu(*m_window);
    EXPECT_EQ(clipboard(), c.copied ? QString::fromLatin1(c.copied) : QStringLiteral("before"));

    OnOpenMenu(*m_window);
    EXPECT_EQ(m_opened, c.copied ? std::vector<Text>{c.copied} : std::vector<Text>{});

    // The count caption is made stale first, so the check below shows whether the delete rewrote
    // it.
    LabelSetCaption(m_window->透明标签_常规数量, "stale");
    OnDeleteMenu(*m_window);
    const bool acted = c.copied != nullptr;
    // Five rows in all before the delete; one removed leaves four.
    EXPECT_EQ(ListGetRowCount(filtered()) + ListGetRowCount(other()), acted ? 4 : 5);
    // The caption is checked against the filtered list's own count. In the OtherList case the
    // filtered list still has 3 rows, so the caption must read "3".
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量),
              acted ? ConvertToText(ListGetRowCount(filtered())) : "stale");
}

INSTANTIATE_TEST_SUITE_P(Cases, FocusRules, testing::ValuesIn(kFocusCases), ByCaseName());

TEST_F(RowCommands, FilteredListIsTestedFirst)
{
    // Row 0 of the filtered list is a.png, which confirms the address order set up in SetUp.
    ListSetSelectedRow(filtered(), 0);
    focus(filteredWidget());
    OnCopyMenu(*m_window);
    EXPECT_EQ(clipboard(), QStringLiteral("http://h/a.png"));
}

// Deleting row 1 (b.jpg) leaves a.png and c.mp4. Both count captions are right straight after the
// call, with no event loop run in between.
TEST_F(RowCommands, DeleteRemovesTheSelectedRowAndCountsDropAtOnce)
{
    ListSetSelectedRow(filtered(), 1);
    focus(filteredWidget());
    OnDeleteMenu(*m_window);
    EXPECT_EQ(column(filtered(), 0), (std::vector<Text>{"http://h/a.png", "http://h/c.mp4"}));
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量), "2");
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_其他数量), "2");
    EXPECT_EQ(ListGetRowCount(other()), 2);
}

// With nothing selected, open still runs with an empty address and copy replaces "before" with
// empty text. Delete removes nothing but rewrites both count captions, so the stale caption goes
// back to "2".
TEST_F(RowCommands, NoSelectedRow)
{
    focus(filteredWidget());
    ASSERT_EQ(ListSelectedRow(filtered()), -1);
    OnOpenMenu(*m_window);
    EXPECT_EQ(m_opened, std::vector<Text>{""});
    OnCopyMenu(*m_window);
    EXPECT_EQ(clipboard(), QString());
    LabelSetCaption(m_window->透明标签_其他数量, "stale");
    OnDeleteMenu(*m_window);
    EXPECT_EQ(ListGetRowCount(filtered()), 3);
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_常规数量), "3");
    EXPECT_EQ(LabelGetCaption(m_window->透明标签_其他数量), "2");
}

// Focus is on the url box, yet each double-click handler opens its own list's selected row. The
// order in m_opened follows the call order: x.js first, then c.mp4.
TEST_F(RowCommands, DoubleClickOpensItsOwnListsRow)
{
    ListSetSelectedRow(filtered(), 2);
    ListSetSelectedRow(other(), 0);
    focus(widget(u"编辑框_url"));
    OnOtherListDoubleClick(*m_window, 0, 0, 0);
    OnFilteredListDoubleClick(*m_window, 0, 0, 0);
    EXPECT_EQ(m_opened, (std::vector<Text>{"http://h/x.js", "http://h/c.mp4"}));
}

TEST_F(RowCommands, DoubleClickOnARowOpensIt)
{
    focus(filteredWidget());
    auto *view = qobject_cast<QAbstractItemView *>(filteredWidget());
    // The centre of row 1, column 0, in viewport coordinates; row 1 holds b.jpg.
    const QRect first = view->visualRect(view->model()->index(1, 0));
    // A real double-click: the first click selects, the second is the double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(m_opened, std::vector<Text>{"http://h/b.jpg"});
}

TEST_F(RowCommands, PopupItemRunsAfterThePopupClosed)
{
    focus(filteredWidget());
    auto *view = qobject_cast<QAbstractItemView *>(filteredWidget());
    // Row 2 (c.mp4) is not selected before the right-click.
    const QRect row = view->visualRect(view->model()->index(2, 0));
    // The chosen item runs later, which is why the clipboard is polled with qWaitFor rather than
    // checked at once.
    EXPECT_TRUE(RightClickAndChoose(view, row.center(), QStringLiteral("复制")));
    // The press went on to the list and selected the row under the cursor;
    // the copy ran afterwards on that row.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return clipboard() == QStringLiteral("http://h/c.mp4"); }));
}

TEST_F(RowCommands, AfterADeleteNoRowIsSelected)
{
    focus(filteredWidget());
    auto *view = qobject_cast<QAbstractItemView *>(filteredWidget());
    // Row 0 is a.png, the row the first delete removes.
    const QPoint firstRow = view->visualRect(view->model()->index(0, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, firstRow);
    ASSERT_EQ(ListSelectedRow(filtered()), 0);
    ASSERT_TRUE(RightClickAndChoose(view, firstRow, QStringLiteral("删除")));
    // The delete runs only after the popup closes, so the test waits for the row count to reach 2.
    ASSERT_TRUE(QTest::qWaitFor([this] { return ListGetRowCount(filtered()) == 2; }));
    EXPECT_EQ(ListSelectedRow(filtered()), -1);

    // Over the empty area below the rows the press selects nothing, so a
    // second delete has no row to remove.
    LabelSetCaption(m_window->透明标签_常规数量, "stale");
    // A point 4 pixels above the bottom of the viewport, below the two remaining rows; the next
    // line asserts that no row is there.
    const QPoint belowRows(firstRow.x(), view->viewport()->height() - 4);
    ASSERT_FALSE(view->indexAt(belowRows).isValid());
    ASSERT_TRUE(RightClickAndChoose(view, belowRows, QStringLiteral("删除")));
    // No row count changes in this case, so the test waits for the caption to be rewritten
    // instead.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return LabelGetCaption(m_window->透明标签_常规数量) != "stale"; }));
    // b.jpg and c.mp4 are both still there, and the selection stays empty.
    EXPECT_EQ(column(filtered(), 0), (std::vector<Text>{"http://h/b.jpg", "http://h/c.mp4"}));
    EXPECT_EQ(ListSelectedRow(filtered()), -1);
    OnCopyMenu(*m_window);
    OnOpenMenu(*m_window);
    EXPECT_EQ(clipboard(), QString());
    EXPECT_EQ(m_opened, std::vector<Text>{""});
}

// Deleting row 0 while row 2 is selected moves the selection to row 1, which still holds c.mp4.
TEST_F(RowCommands, DeletingAnotherRowKeepsTheSelectionOnItsRow)
{
    ListSetSelectedRow(filtered(), 2);
    ListDeleteRow(filtered(), 0);
    EXPECT_EQ(ListSelectedRow(filtered()), 1);
    EXPECT_EQ(ListGetCellText(filtered(), ListSelectedRow(filtered()), 0), "http://h/c.mp4");
}

// The sort is by size whichever column is clicked, and every title carries the same arrow. With no
// arrow yet, a click gives ↓ (1000, 900, 0). The next click reads ↓ from column 0 and flips to ↑
// (0, 900, 1000); the one after flips back to ↓. The other list keeps its plain titles and its
// order.
TEST_F(RowCommands, HeaderClicksToggleFromTheColumnZeroArrow)
{
    const std::vector<Text> plain{"网址", "类型", "大小(KB)"};
    const std::vector<Text> down{"网址↓", "类型↓", "大小(KB)↓"};
    const std::vector<Text> up{"网址↑", "类型↑", "大小(KB)↑"};
    EXPECT_EQ(titles(filtered()), plain);
    OnFilteredListHeaderClick(*m_window, 1);
    EXPECT_EQ(titles(filtered()), down);
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"1000", "900", "0"}));
    OnFilteredListHeaderClick(*m_window, 0);
    EXPECT_EQ(titles(filtered()), up);
    EXPECT_EQ(column(filtered(), 2), (std::vector<Text>{"0", "900", "1000"}));
    OnFilteredListHeaderClick(*m_window, 2);
    EXPECT_EQ(titles(filtered()), down);
    EXPECT_EQ(titles(other()), (std::vector<Text>{"网址", "大小(KB)"}));
    EXPECT_EQ(column(other(), 0), (std::vector<Text>{"http://h/x.js", "http://h/y.css"}));
}

// A real mouse click on header section 0 of the other list sorts it largest first: 7, then 5.
TEST_F(RowCommands, ClickOnTheRealHeaderSorts)
{
    auto *view = qobject_cast<QTreeView *>(otherWidget());
    focus(otherWidget()); // shows its page
    QHeaderView *header = view->header();
    // 10 pixels inside the left edge of section 0, at the header's vertical middle.
    const int x = header->sectionViewportPosition(0) + 10;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    EXPECT_EQ(column(other(), 1), (std::vector<Text>{"7", "5"}));
    EXPECT_EQ(ListGetColumnTitle(other(), 1), "大小(KB)↓");
}

// Menu sorts set their direction outright: two descending sorts both leave ↓ with 7 before 5. The
// ascending sort sets ↑ on the other list only.
TEST_F(RowCommands, MenuSortsNeverToggle)
{
    focus(otherWidget());
    OnSortDescendingMenu(*m_window);
    OnSortDescendingMenu(*m_window);
    EXPECT_EQ(titles(other()), (std::vector<Text>{"网址↓", "大小(KB)↓"}));
    EXPECT_EQ(column(other(), 1), (std::vector<Text>{"7", "5"}));
    OnSortAscendingMenu(*m_window);
    EXPECT_EQ(titles(other()), (std::vector<Text>{"网址↑", "大小(KB)↑"}));
    EXPECT_EQ(titles(filtered()), (std::vector<Text>{"网址", "类型", "大小(KB)"}));
    OnOtherListHeaderClick(*m_window, 1); // after ↑ a click sorts largest first
    EXPECT_EQ(ListGetColumnTitle(other(), 0), "网址↓");
}

// With the url box focused, a menu sort changes neither list's titles nor its order.
TEST_F(RowCommands, MenuSortWithNeitherListFocusedDoesNothing)
{
    focus(widget(u"编辑框_url"));
    OnSortDescendingMenu(*m_window);
    EXPECT_EQ(ListGetColumnTitle(filtered(), 0), "网址");
    EXPECT_EQ(ListGetColumnTitle(other(), 0), "网址");
    EXPECT_EQ(column(filtered(), 0),
              (std::vector<Text>{"http://h/a.png", "http://h/b.jpg", "http://h/c.mp4"}));
}

// An empty list still gets its arrows from a header click, and deleting all rows leaves the titles
// as they were.
TEST_F(RowCommands, EmptyListGetsItsArrowsAndClearingKeepsThem)
{
    ListDeleteAllRows(other());
    OnOtherListHeaderClick(*m_window, 0);
    EXPECT_EQ(titles(other()), (std::vector<Text>{"网址↓", "大小(KB)↓"}));
    OnFilteredListHeaderClick(*m_window, 0);
    ListDeleteAllRows(filtered());
    EXPECT_EQ(ListGetColumnTitle(filtered(), 0), "网址↓");
}

// After the sort, rows run by size, largest first. The new row bb.gif is the largest at 5000, yet
// it goes in by address between b.jpg and c.mp4. The ↓ arrow stays.
TEST_F(RowCommands, ACapturedRowAfterASortIsPlacedByItsAddress)
{
    OnFilteredListHeaderClick(*m_window, 0); // a.png 1000, b.jpg 900, c.mp4 0
    addRow(filtered(), {"http://h/bb.gif", "gif", "5000"});
    EXPECT_EQ(column(filtered(), 0), (std::vector<Text>{"http://h/a.png", "http://h/b.jpg",
                                                        "http://h/bb.gif", "http://h/c.mp4"}));
    EXPECT_EQ(ListGetColumnTitle(filtered(), 0), "网址↓");
}

} // namespace
