// The report list on real Qt widgets (offscreen): the sorted insert, rows that
// stay put when a cell changes, selection and its display with and without
// the focus, the header, right-button and double-click events, and the list
// sort on the real list.

#include "list_sort.h"
#include "qt_list.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Index of the third column, the one titled 大小(KB) that SetUp adds.
constexpr int kSizeColumn = 2;

// Builds a real QtListView inside a shown top-level widget, with the same three columns, plus a
// QLineEdit that tests use to take the keyboard focus away; m_view is the QTreeView the list
// created, found by its object name.
class GuiList : public testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(876, 526);
        m_list = std::make_unique<QtListView>("超级列表框_筛选结果", m_window.get());
        m_list->addColumn("网址", 600);
        m_list->addColumn("类型", 100);
        m_list->addColumn("大小(KB)", 100);
        m_list->widget()->setGeometry(8, 70, 840, 368);
        m_otherControl = new QLineEdit(m_window.get());
        m_otherControl->setGeometry(8, 20, 200, 24);
        m_window->show();
        // The window must be exposed before visual rects, pixel grabs and mouse positions mean
        // anything.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // The list's view carries the name passed to QtListView as its object name, which is how
        // the test reaches the Qt widget itself.
        m_view = m_window->findChild<QTreeView *>(QStringLiteral(u"超级列表框_筛选结果"));
        ASSERT_NE(m_view, nullptr);
    }

    void addRows(const std::vector<std::pair<Text, Text>> &urlsAndSizes)
    {
        for (const auto &[url, size] : urlsAndSizes) {
            // insertRow returns the row where the sorted insert placed the URL, so the other cells
            // are written at that row and not at the end.
            const int row = m_list->insertRow(url);
            m_list->setCellText(row, 1, "jpg");
            m_list->setCellText(row, kSizeColumn, size);
        }
    }

    QString shown(int row, int column) const
    {
        // What the Qt model hands the view, read apart from QtListView::cellText, so tests can
        // check the two agree.
        return m_view->model()->data(m_view->model()->index(row, column)).toString();
    }

    QPoint rowCentre(int row) const
    {
        // Viewport coordinates of the row's first cell, where mouse events are sent.
        return m_view->visualRect(m_view->model()->index(row, 0)).center();
    }

    bool focusList()
    {
        // The window has to be the active window before setFocus on the view takes effect; a false
        // return lets the caller stop the test instead of failing later checks.
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            return false;
        m_view->setFocus();
        return QTest::qWaitFor([&] { return m_list->hasInputFocus(); });
    }

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<QtListView> m_list;
    QLineEdit *m_otherControl = nullptr;
    QTreeView *m_view = nullptr;
};

TEST_F(GuiList, IsAPlainReportListWithItsColumns)
{
    EXPECT_FALSE(m_view->rootIsDecorated());
    EXPECT_FALSE(m_view->itemsExpandable());
    EXPECT_TRUE(m_view->uniformRowHeights());
    EXPECT_EQ(m_view->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(m_view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(m_view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(m_view->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(m_view->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(m_view->palette().color(QPalette::Text), QColor(Qt::black));
    QHeaderView *header = m_view->header();
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(header->sectionsClickable());
    EXPECT_FALSE(header->sectionsMovable());
    EXPECT_EQ(header->sectionSize(0), 600);
    EXPECT_EQ(header->sectionSize(1), 100);
    EXPECT_EQ(header->sectionSize(2), 100);
    EXPECT_EQ(m_view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral(u"网址"));
    EXPECT_EQ(m_list->columnCount(), 3);
    EXPECT_EQ(m_list->columnTitle(2), "大小(KB)");

    // Changing a title updates both QtListView's own record and the Qt header.
    m_list->setColumnTitle(2, "大小(KB)↑");
    EXPECT_EQ(m_list->columnTitle(2), "大小(KB)↑");
    EXPECT_EQ(m_view->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral(u"大小(KB)↑"));
}

TEST_F(GuiList, InsertsRowsInAscendingOrderOfTheirFirstColumn)
{
    // "b" into an empty list goes to 0, "a" goes before it to 0, "c" goes last to 2, and the
    // second "b" lands at 2, after the equal row at 1.
    EXPECT_EQ(m_list->insertRow("b"), 0);
    EXPECT_EQ(m_list->insertRow("a"), 0);
    EXPECT_EQ(m_list->insertRow("c"), 2);
    EXPECT_EQ(m_list->insertRow("b"), 2);    // after the equal row
    EXPECT_EQ(m_list->insertRow("网址"), 4); // double-byte texts above ASCII
    ASSERT_EQ(m_list->rowCount(), 5);
    EXPECT_EQ(shown(0, 0), QStringLiteral(u"a"));
    EXPECT_EQ(shown(3, 0), QStringLiteral(u"c"));
    EXPECT_EQ(shown(4, 0), QStringLiteral(u"网址"));
    // A fresh row has data 0, no state image and no cell images (-1).
    EXPECT_EQ(m_list->rowData(2), 0);
    EXPECT_EQ(m_list->stateImage(2), -1);
    EXPECT_EQ(m_list->cellImage(2, 1), -1);
}

TEST_F(GuiList, AChangedCellTextMovesNoRow)
{
    addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // The first-column text becomes "z" but the row stays at 0: only insertRow places rows by
    // order.
    m_list->setCellText(0, 0, "z");
    EXPECT_EQ(m_list->cellText(0, 0), "z");
    EXPECT_EQ(m_list->cellText(1, 0), "b");
    EXPECT_EQ(shown(0, 0), QStringLiteral(u"z"));
    // A column or row outside the list reads as empty text rather than failing.
    EXPECT_EQ(m_list->cellText(0, 9), "");
    EXPECT_EQ(m_list->cellText(9, 0), "");
}

TEST_F(GuiList, CellWritesInsideAnUpdateSignalOnceAtItsEnd)
{
    addRows({{"a", "1"}, {"b", "2"}});
    QSignalSpy cellChanges(m_view->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layoutChanges(m_view->model(), &QAbstractItemModel::layoutChanged);
    m_list->setCellText(0, 1, "png");
    // Outside an update each cell write signals one dataChanged at once.
    EXPECT_EQ(cellChanges.count(), 1);
    m_list->beginUpdate();
    m_list->setCellText(0, 1, "gif");
    m_list->setCellText(1, 1, "gif");
    // Inside beginUpdate/endUpdate the writes signal nothing until the end.
    EXPECT_EQ(cellChanges.count(), 1);
    EXPECT_EQ(layoutChanges.count(), 0);
    m_list->endUpdate();
    EXPECT_EQ(cellChanges.count(), 1);
    // endUpdate sends a single layoutChanged for the whole batch and no dataChanged.
    EXPECT_EQ(layoutChanges.count(), 1);
    EXPECT_EQ(shown(1, 1), QStringLiteral(u"gif"));
    EXPECT_EQ(m_list->cellText(0, 0), "a"); // the rows stay where they were
}

TEST_F(GuiList, SelectsOneRowAtATime)
{
    addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    EXPECT_EQ(m_list->selectedRow(), -1);
    m_list->setSelectedRow(1);
    EXPECT_EQ(m_list->selectedRow(), 1);
    EXPECT_EQ(m_view->currentIndex().row(), 1);
    m_list->setSelectedRow(2);
    EXPECT_EQ(m_list->selectedRow(), 2);
    EXPECT_EQ(m_view->selectionModel()->selectedRows().size(), 1);
    // Selecting a row that does not exist is ignored; row 2 stays selected.
    m_list->setSelectedRow(7);
    EXPECT_EQ(m_list->selectedRow(), 2);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, rowCentre(0));
    EXPECT_EQ(m_list->selectedRow(), 0);
    // "0" sorts ahead of "a", so the selection follows "a" from row 0 to row 1.
    m_list->insertRow("0"); // lands in front of the selected row
    EXPECT_EQ(m_list->selectedRow(), 1);
    m_list->setSelectedRow(-1);
    EXPECT_EQ(m_list->selectedRow(), -1);
}

TEST_F(GuiList, DeletesRows)
{
    addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    m_list->setSelectedRow(2);
    // Deleting a row above the selected one moves the selection up with it, from 2 to 1.
    m_list->deleteRow(0);
    EXPECT_EQ(m_list->rowCount(), 2);
    EXPECT_EQ(m_list->cellText(0, 0), "b");
    EXPECT_EQ(m_list->selectedRow(), 1);
    // Deleting a row past the end changes nothing.
    m_list->deleteRow(5);
    EXPECT_EQ(m_list->rowCount(), 2);
    m_list->deleteAllRows();
    EXPECT_EQ(m_list->rowCount(), 0);
    EXPECT_EQ(m_list->selectedRow(), -1);
}

TEST_F(GuiList, ShowsTheSelectionOnlyWhileItHasTheFocus)
{
    addRows({{"a", "1"}, {"b", "2"}});
    m_list->setSelectedRow(1);
    ASSERT_TRUE(focusList());
    // A point of the selected row in the empty part of the type column.
    const QRect typeCell = m_view->visualRect(m_view->model()->index(1, 1));
    // Four pixels inside the right edge of the type cell, clear of the "jpg" text, so its colour
    // is the row background.
    const QPoint probe(typeCell.right() - 4, typeCell.center().y());
    // While the list has the focus, the selected row is drawn in a highlight colour, not white.
    EXPECT_NE(m_view->viewport()->grab().toImage().pixelColor(probe), QColor(Qt::white));

    m_otherControl->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_list->hasInputFocus(); }));
    // Losing the focus keeps the selection; only its display changes.
    EXPECT_EQ(m_list->selectedRow(), 1);
    // Without the focus the selected row is drawn like any other row, on white.
    EXPECT_EQ(m_view->viewport()->grab().toImage().pixelColor(probe), QColor(Qt::white));
}

TEST_F(GuiList, HeaderClickRaisesTheColumn)
{
    std::optional<int> clicked;
    m_list->bind(EventKind::HeaderClicked, [&](const EventArgs &args) {
        clicked = args.column;
        return NoResult;
    });
    QHeaderView *header = m_view->header();
    // Twenty pixels into the size column's title, at half the header height.
    const QPoint onSizeTitle(header->sectionViewportPosition(kSizeColumn) + 20,
                             header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSizeTitle);
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(*clicked, kSizeColumn);
}

TEST_F(GuiList, RightButtonRaisesItsEventBeforeTheListTakesThePress)
{
    addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    std::optional<EventArgs> seen;
    int selectedInHandler = -2;
    m_list->bind(EventKind::RightButtonDown, [&](const EventArgs &args) {
        seen = args;
        selectedInHandler = m_list->selectedRow();
        return NoResult;
    });
    const QPoint at = rowCentre(1);
    QTest::mousePress(m_view->viewport(), Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier, at);
    QTest::mouseRelease(m_view->viewport(), Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier,
                        at);
    ASSERT_TRUE(seen.has_value());
    // The handler runs before the view handles the press, so no row is selected yet.
    EXPECT_EQ(selectedInHandler, -1);
    EXPECT_EQ(m_list->selectedRow(), 1); // the press went on to the list
    // Client coordinates of the control: the header lies above the rows.
    EXPECT_EQ(seen->x, at.x());
    // The event gives coordinates in the whole control, so y is the viewport y plus the header
    // height above it.
    EXPECT_EQ(seen->y, at.y() + m_view->header()->height());
    // Shift and Alt arrive as the list's own modifier flags.
    EXPECT_EQ(seen->modifiers, kModifierShift | kModifierAlt);

    seen.reset();
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    // A left click, even with Ctrl, raises no right-button event.
    EXPECT_FALSE(seen.has_value());
}

TEST_F(GuiList, DoubleClickRaisesItsEventAfterTheFirstClickAndReachesTheList)
{
    addRows({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    std::vector<std::string> happenings;
    int selectedInHandler = -2;
    int modifiers = -1;
    m_list->bind(EventKind::DoubleClick, [&](const EventArgs &args) {
        happenings.push_back("handler");
        selectedInHandler = m_list->selectedRow();
        modifiers = args.modifiers;
        return NoResult;
    });
    QObject::connect(m_view, &QAbstractItemView::doubleClicked,
                     [&](const QModelIndex &) { happenings.push_back("list"); });
    // The sequence a real double-click delivers: press, release, double-click.
    const QPoint at = rowCentre(2);
    // The first click of the pair selects row 2 but raises no double-click event.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_TRUE(happenings.empty());
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    // The handler runs before the view's own doubleClicked signal.
    EXPECT_EQ(happenings, (std::vector<std::string>{"handler", "list"}));
    // By the time of the handler the first click has already selected the row.
    EXPECT_EQ(selectedInHandler, 2);
    EXPECT_EQ(modifiers, kModifierCtrl);
}

TEST_F(GuiList, HasInputFocusFollowsTheKeyboardFocus)
{
    ASSERT_TRUE(focusList());
    m_otherControl->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_list->hasInputFocus(); }));
    // Focus on the viewport counts as focus on the list, not only focus on the view.
    m_view->viewport()->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_list->hasInputFocus(); }));
}

// Every row's text in one column, top to bottom, through QtListView::cellText.
std::vector<Text> column(const QtListView &list, int column)
{
    std::vector<Text> texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts.push_back(list.cellText(row, column));
    return texts;
}

TEST_F(GuiList, SortsBySizeAndSelectsTheSameRowAgain)
{
    addRows({{"http://a/1.jpg", "300"},
             {"http://a/2.jpg", "9"},
             {"http://a/3.jpg", "10"},
             {"http://a/4.jpg", "0"}});
    // 3.jpg is selected so the test can follow it through both sorts.
    m_list->setSelectedRow(2); // 3.jpg, size 10
    QSignalSpy cellChanges(m_view->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layoutChanges(m_view->model(), &QAbstractItemModel::layoutChanged);

    SortListByColumn(*m_list, kSizeColumn, nullptr, kSortKeyNumeric, {}, true);
    // Sizes compare as numbers: "9" before "10", which comparing the texts would reverse.
    EXPECT_EQ(column(*m_list, kSizeColumn), (std::vector<Text>{"0", "9", "10", "300"}));
    EXPECT_EQ(column(*m_list, 0), (std::vector<Text>{"http://a/4.jpg", "http://a/2.jpg",
                                                     "http://a/3.jpg", "http://a/1.jpg"}));
    EXPECT_EQ(shown(3, kSizeColumn), QStringLiteral(u"300"));
    // The selection follows its row's content: 3.jpg stays at row 2 after the ascending sort.
    EXPECT_EQ(m_list->selectedRow(), 2);
    EXPECT_EQ(m_list->rowData(2), 1);
    // One notice for the whole rewrite, none for each cell.
    EXPECT_EQ(cellChanges.count(), 0);
    // The sort rewrites the rows under a single layoutChanged.
    EXPECT_EQ(layoutChanges.count(), 1);

    SortListByColumn(*m_list, kSizeColumn, nullptr, kSortKeyNumeric, {}, false);
    EXPECT_EQ(column(*m_list, kSizeColumn), (std::vector<Text>{"300", "10", "9", "0"}));
    // Descending gives 300, 10, 9, 0, so 3.jpg and its selection move to row 1.
    EXPECT_EQ(m_list->selectedRow(), 1);
    EXPECT_EQ(shown(0, 0), QStringLiteral(u"http://a/1.jpg"));
}

TEST_F(GuiList, SortScrollsTheSelectedRowIntoView)
{
    // All 2000 rows go in under one update, so there is only one notice at the end.
    m_list->beginUpdate();
    for (int i = 0; i < 2000; ++i) {
        // URLs 10000 to 11999 all have five digits, so text order equals i order and row i gets
        // size i.
        const int row = m_list->insertRow("http://host/" + std::to_string(10000 + i));
        m_list->setCellText(row, kSizeColumn, std::to_string(i));
    }
    m_list->endUpdate();
    // Row 0 holds size 0, the smallest, so a descending sort moves it to row 1999.
    m_list->setSelectedRow(0); // the smallest size: last when descending
    SortListByColumn(*m_list, kSizeColumn, nullptr, kSortKeyNumeric, {}, false);
    ASSERT_EQ(m_list->selectedRow(), 1999);
    EXPECT_EQ(m_list->cellText(1999, kSizeColumn), "0");
    const QRect shownRow = m_view->visualRect(m_view->model()->index(1999, 0));
    // The whole selected row lies inside the viewport: the sort scrolled it into view.
    EXPECT_TRUE(m_view->viewport()->rect().contains(shownRow));
}

} // namespace

namespace {

TEST(GuiListLifetime, OutlivesAViewItsWindowDestroyed)
{
    auto window = std::make_unique<QWidget>();
    QtListView list("超级列表框_其他结果", window.get());
    list.addColumn("网址", 700);
    list.insertRow("a");
    list.setSelectedRow(0);
    // Destroying the parent window also destroys the view that was its child, while the QtListView
    // object lives on.
    window.reset();
    // The list notices its view is gone: no widget, no selection and no focus, yet the row is
    // kept.
    EXPECT_EQ(list.widget(), nullptr);
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.selectedRow(), -1);
    EXPECT_FALSE(list.hasInputFocus());
    // Calls that need a view do nothing now, while adding a column still counts.
    list.setSelectedRow(0);
    list.ensureVisible(0);
    list.addColumn("大小(KB)", 100);
    EXPECT_EQ(list.columnCount(), 2);
}

} // namespace
