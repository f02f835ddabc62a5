// The main window as built from its description, on the real widgets.

#include "main_window.h"
#include "qt_text.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Each test builds a fresh window from MainWindowDescription() in SetUp and keeps it in m_built,
// so no test sees another's changes.
class MainWindowLayout : public testing::Test
{
protected:
    void SetUp() override { m_built = BuildWindow(MainWindowDescription()); }

    // Searches the application's top-level widgets for the one named "MainWindow" and returns null
    // when none carries that name; widget() and several tests start from it.
    QWidget *findTop() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QStringLiteral("MainWindow"))
                return widget;
        return nullptr;
    }

    // Looks up a descendant of the top window by object name and type T, and returns null when no
    // child of that type has the name.
    template <typename T = QWidget> T *widget(const char16_t *name) const
    {
        return findTop()->findChild<T *>(QString::fromUtf16(name));
    }

    std::unique_ptr<BuiltWindow> m_built;
};

// One expected control: its object name, the name of the widget directly holding it, its geometry
// in that parent's coordinates, and the text it should show.
struct Placement
{
    const char16_t *name;
    const char16_t *parent;
    QRect rect;
    // Null means the text is not checked; an empty string demands that the control shows nothing.
    const char16_t *text;
};

// Several rows share a parent and overlap, such as the two counts at x 70 and 72 on 选择夹2; the
// table checks name, parent, geometry and text only, not which page shows a control.
const Placement kPlacements[] = {
    {u"选择夹1", u"MainWindow", {5, 5, 859, 475}, nullptr},
    {u"选择夹2", u"选择夹1", {1, 26, 857, 448}, nullptr},
    {u"透明标签3", u"选择夹1", {12, 37, 163, 35}, u"设置筛选格式(\"|\"符号隔开)："},
    {u"编辑框_探测格式", u"选择夹1", {176, 41, 152, 24}, u""},
    {u"透明标签1", u"选择夹1", {366, 34, 40, 40}, u"网址："},
    {u"编辑框_url", u"选择夹1", {406, 41, 357, 24}, nullptr},
    {u"按钮_打开", u"选择夹1", {767, 36, 80, 32}, u"打开"},
    {u"水星领航员1", u"选择夹1", {3, 75, 848, 376}, nullptr},
    {u"透明标签2", u"选择夹2", {8, 37, 66, 40}, u"当前数量："},
    {u"透明标签_常规数量", u"选择夹2", {70, 38, 66, 40}, u"0"},
    {u"按钮_常规结果导出", u"选择夹2", {778, 32, 69, 32}, u"导出"},
    {u"超级列表框_筛选结果", u"选择夹2", {8, 70, 840, 368}, nullptr},
    {u"透明标签5", u"选择夹2", {10, 39, 66, 40}, u"当前数量："},
    {u"透明标签_其他数量", u"选择夹2", {72, 40, 66, 40}, u"0"},
    {u"超级列表框_其他结果", u"选择夹2", {8, 73, 840, 368}, nullptr},
    {u"按钮_其他结果导出", u"选择夹2", {778, 34, 69, 32}, u"导出"},
    {u"透明标签6", u"选择夹1", {9, 30, 107, 40}, u"关于我："},
    {u"透明标签4", u"选择夹1", {436, 30, 107, 40}, nullptr},
    {u"图片框2", u"选择夹1", {95, 26, 256, 284}, nullptr},
    {u"图片框1", u"选择夹1", {540, 31, 259, 260}, nullptr},
    {u"编辑框1", u"选择夹1", {27, 323, 800, 144}, nullptr},
    {u"编辑框2", u"选择夹1", {17, 35, 824, 424}, nullptr},
};

// Gives the text of a label, line edit or push button, and an empty string for any other widget,
// so rows for other widget types carry null text.
QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    return {};
}

TEST_F(MainWindowLayout, EveryControlInItsPlaceWithItsText)
{
    for (const Placement &p : kPlacements) {
        // Names the control in any failure message, since every row runs under one test.
        SCOPED_TRACE(QString::fromUtf16(p.name).toStdString());
        QWidget *control = widget(p.name);
        // ASSERT ends the test at the first missing control instead of dereferencing null below.
        ASSERT_NE(control, nullptr);
        // Compares the immediate parent's name, so whatever directly holds the control must carry
        // the named parent's object name.
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromUtf16(p.parent));
        EXPECT_EQ(control->geometry(), p.rect);
        if (p.text) {
            EXPECT_EQ(shownText(control), QString::fromUtf16(p.text));
        }
    }
}

TEST_F(MainWindowLayout, WindowFrameTitleAndPlace)
{
    QWidget *window = findTop();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Norvask v1.0    build:2019.10.28"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window is centred on the primary screen for an outer size of 876 by 526, with integer
    // halving: on a 1920 by 1080 screen it must sit at (522, 277).
    EXPECT_EQ(window->pos(), QPoint((screen.width() - 876) / 2, (screen.height() - 526) / 2));
    EXPECT_FALSE(window->windowIcon().isNull());
}

TEST_F(MainWindowLayout, TabPagesInOrder)
{
    auto *mainTabs = widget<QTabWidget>(u"选择夹1");
    auto *resultTabs = widget<QTabWidget>(u"选择夹2");
    const QStringList mainPages{u"1、打开网址"_qs, u"2、筛选结果"_qs, u"关于"_qs, u"免责声明"_qs};
    // ASSERT before the loop keeps tabText from being read past the last page.
    ASSERT_EQ(mainTabs->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mainTabs->tabText(i), mainPages[i]);
    ASSERT_EQ(resultTabs->count(), 2);
    EXPECT_EQ(resultTabs->tabText(0), QStringLiteral("常规结果"));
    EXPECT_EQ(resultTabs->tabText(1), QStringLiteral("其他结果"));
    // Both tab controls must open on their first page.
    EXPECT_EQ(mainTabs->currentIndex(), 0);
    EXPECT_EQ(resultTabs->currentIndex(), 0);
}

TEST_F(MainWindowLayout, ListsHaveTheirColumns)
{
    auto *filtered = widget<QTreeView>(u"超级列表框_筛选结果");
    auto *other = widget<QTreeView>(u"超级列表框_其他结果");
    ASSERT_TRUE(filtered && other);
    // Reads a column title from the view's model rather than the header widget, so titles must be
    // set as the model's horizontal header data.
    const auto title = [](QTreeView *view, int column) {
        return view->model()->headerData(column, Qt::Horizontal).toString();
    };
    EXPECT_EQ(filtered->model()->columnCount(), 3);
    EXPECT_EQ(title(filtered, 0), QStringLiteral("网址"));
    EXPECT_EQ(title(filtered, 1), QStringLiteral("类型"));
    EXPECT_EQ(title(filtered, 2), QStringLiteral("大小(KB)"));
    // Column widths of 600, 100 and 100 total 800, inside the list's width of 840 from the
    // placement table.
    EXPECT_EQ(filtered->header()->sectionSize(0), 600);
    EXPECT_EQ(filtered->header()->sectionSize(1), 100);
    EXPECT_EQ(filtered->header()->sectionSize(2), 100);
    EXPECT_EQ(other->model()->columnCount(), 2);
    EXPECT_EQ(title(other, 1), QStringLiteral("大小(KB)"));
    // For the two-column list only the second title and the first width are pinned.
    EXPECT_EQ(other->header()->sectionSize(0), 700);
    EXPECT_EQ(filtered->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(filtered->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(MainWindowLayout, CaptionsAndTextBoxesLook)
{
    // Both caption labels share one look: red text, bold, a 21-pixel font.
    for (const char16_t *name : {u"透明标签6", u"透明标签4"}) {
        auto *caption = widget<QLabel>(name);
        EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_TRUE(caption->font().bold());
        EXPECT_EQ(caption->font().pixelSize(), 21);
    }
    auto *about = widget<QTextEdit>(u"编辑框1");
    auto *disclaimer = widget<QTextEdit>(u"编辑框2");
    EXPECT_TRUE(about->isReadOnly());
    // Masking keeps only the horizontal part, so a vertical alignment flag does not affect the
    // comparison.
    EXPECT_EQ(about->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(disclaimer->isReadOnly());
    EXPECT_EQ(disclaimer->font().pixelSize(), 16);
    // The disclaimer is checked by content markers only, not by its full text.
    EXPECT_TRUE(disclaimer->toPlainText().contains(QStringLiteral("Chromium")));
    EXPECT_TRUE(disclaimer->toPlainText().contains(QStringLiteral("5、")));
    EXPECT_FALSE(widget<QLabel>(u"图片框2")->pixmap().isNull());
    EXPECT_FALSE(widget<QLabel>(u"图片框1")->pixmap().isNull());
}

TEST_F(MainWindowLayout, PopupMenuItems)
{
    // The menu actions must also be reachable by name through the built window, not only as
    // QActions in the widget tree.
    EXPECT_NE(m_built->find("菜单_打开"), nullptr);
    EXPECT_NE(m_built->find("菜单_大到小"), nullptr);
    auto *menu = findTop()->findChild<QMenu *>(QStringLiteral("菜单"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction *action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{u"打开"_qs, u"复制"_qs, u"删除"_qs, u"排序"_qs}));
    // The fourth item, 排序, opens a submenu of two actions.
    ASSERT_NE(menu->actions().at(3)->menu(), nullptr);
    EXPECT_EQ(menu->actions().at(3)->menu()->actions().size(), 2);
}

TEST_F(MainWindowLayout, SwitchingTabsHidesTheBrowserArea)
{
    // Visibility means something only once the window is shown.
    m_built->window().show();
    QWidget *area = widget(u"水星领航员1");
    EXPECT_TRUE(area->isVisible());
    // Page 1 of 选择夹1 hides the browser area and shows the filtered list; going back to page 0
    // reverses both.
    m_built->get<TabControl>("选择夹1").setCurrentPage(1);
    EXPECT_FALSE(area->isVisible());
    EXPECT_TRUE(widget(u"超级列表框_筛选结果")->isVisible());
    m_built->get<TabControl>("选择夹1").setCurrentPage(0);
    EXPECT_TRUE(area->isVisible());
    EXPECT_FALSE(widget(u"超级列表框_筛选结果")->isVisible());
}

TEST_F(MainWindowLayout, EscClosesLikeTheCloseBoxAndIsNotSeenByTheBox)
{
    // The counts show that Esc raises the window's destroy event once and never reaches the edit
    // box's key-down handler, while an ordinary key does.
    int destroyEvents = 0;
    int keyDowns = 0;
    m_built->window().bind(EventKind::Destroy, [&](const EventArgs &) {
        ++destroyEvents;
        return NoResult;
    });
    m_built->get<EditBox>("编辑框_url").bind(EventKind::KeyDown, [&](const EventArgs &) {
        ++keyDowns;
        return NoResult;
    });
    m_built->window().show();
    QWidget *box = widget(u"编辑框_url");
    // An ordinary key reaches the handler once, so the unchanged count after Esc proves Esc was
    // taken before the box saw it.
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(keyDowns, 1);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(keyDowns, 1);
    EXPECT_EQ(destroyEvents, 1);
    // After Esc the top window is hidden, as the close box would leave it.
    EXPECT_FALSE(findTop()->isVisible());
}

TEST_F(MainWindowLayout, KeyDownPassesVirtualKeysAndModifiers)
{
    std::vector<std::pair<int, int>> seen;
    EditBox &box = m_built->get<EditBox>("编辑框_url");
    // Records each key-down as a key code and modifier pair; returning false for 'X' keeps that
    // key out of the line edit, while NoResult lets the others through.
    box.bind(EventKind::KeyDown, [&](const EventArgs &args) {
        seen.emplace_back(args.keyCode, args.modifiers);
        return args.keyCode == 'X' ? EventResult(false) : NoResult;
    });
    m_built->window().show();
    // Starts from an empty box so the final text holds only what the keys typed.
    box.setText("");
    QWidget *line = widget(u"编辑框_url");
    QTest::keyClick(line, Qt::Key_Return);
    QTest::keyClick(line, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(line, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(line, Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(line, Qt::Key_X); // swallowed by the handler
    QTest::keyClick(line, Qt::Key_Y);
    // QTest presses the modifier keys themselves too, as a keyboard does.
    const std::vector<std::pair<int, int>> expected{{13, 0}, {13, 0},   {16, 2},  {17, 3},
                                                    {13, 3}, {0x35, 0}, {'X', 0}, {'Y', 0}};
    EXPECT_EQ(seen, expected);
    // Return types nothing, keypad 5 types '5', 'X' is swallowed and 'Y' without Shift types 'y',
    // giving "5y".
    EXPECT_EQ(box.text(), "5y");
}

} // namespace
