/*
 * Drives the program's main window in tests. SetUp points the run directory at a temporary folder
 * and installs hooks that record message boxes, ended processes, opened addresses and save dialogs
 * instead of acting on them; TearDown destroys the window and then removes every hook. In between,
 * startProgram lays out the config folder and builds and shows the window. Helpers choose
 * context-menu items, focus controls across pages, and fill or read list rows.
 */
#include "main_window_fixture.h"

#include "desktop.h"
#include "files.h"
#include "pack.h"
#include "process.h"
#include "program.h"
#include "qt_dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void TypeIntoSaveDialog(QFileDialog &dialog, const QString &name)
{
    // Looks the box up by its object name inside the dialog. The assertion fails the test when the
    // dialog has no such box.
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->setText(name);
}

Text SaveDialogChoice(const QFileDialog &dialog)
{
    // The first selected file, encoded with QFile::encodeName; it is empty when nothing is
    // selected.
    return QFile::encodeName(dialog.selectedFiles().value(0)).toStdString();
}

namespace {

// Closes, unchosen, whatever popup opens within the next ten seconds.
void closeLatePopups()
{
    // Parented to the application, it deletes itself after 50 ticks of 200 ms, which is the ten
    // seconds. The counter is shared so every run of the lambda sees the same count.
    auto *closer = new QTimer(qApp);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(closer, &QTimer::timeout, closer, [closer, ticks] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (++*ticks == 50)
            closer->deleteLater();
    });
    closer->start(200);
}

} // namespace

// Returns false when no menu is up right after the click, and then arranges for a menu that opens
// later to be closed.
bool RightClickAndChoose(QAbstractItemView *view, QPoint point, const QString &item)
{
    QTest::mousePress(view->viewport(), Qt::RightButton, {}, point);
    QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, point);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!popup) {
        closeLatePopups();
        return false;
    }
    // The text must match exactly; among duplicates the last one is chosen. With no match, Return
    // triggers whatever action is already active, if any.
    for (QAction *action : popup->actions())
        if (action->text() == item)
            popup->setActiveAction(action);
    QTest::keyClick(popup, Qt::Key_Return);
    // The offscreen platform makes every window it shows the active one, the
    // popup too, and leaves it so once the popup has gone; a window system
    // keeps the window active under its popups.
    QWidget *window = view->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
    }
    // The item was posted as the popup closed: it runs before whatever the
    // user does next.
    QCoreApplication::processEvents();
    return true;
}

QPoint RowCentre(const QAbstractItemView *view, int row)
{
    return view->visualRect(view->model()->index(row, 0)).center();
}

void MainWindowFixture::SetUp()
{
    ASSERT_TRUE(m_temp.isValid());
    m_dir = m_temp.path().toStdString();
    SetRunDirectoryForTest(m_dir.string());
    ResetProgramEndForTest();
    // Every message box is recorded and answered with 0 without being shown.
    SetMessageBoxHandlerForTest([this](const MessageBoxCall &call) {
        m_messages.push_back(call);
        return 0;
    });
    // Process names are recorded here rather than acted on.
    SetTerminateProcessHookForTest([this](const Text &name) {
        m_terminated.push_back(name);
        return false;
    });
    SetAddressOpenerForTest([this](const Text &address) { m_opened.push_back(address); });
    answerSaveDialogsFromTheList();
}

void MainWindowFixture::answerSaveDialogsFromTheList()
{
    // Each save dialog takes the next queued answer. With none queued, or a nullopt entry, the
    // driver returns false and types nothing; otherwise it types the name and returns true. The
    // dialog's starting choice is recorded in every case.
    SetSaveDialogDriverForTest([this](QFileDialog &dialog) {
        m_saveDialogStarts.push_back(SaveDialogChoice(dialog));
        if (m_saveAnswers.empty())
            return false;
        const std::optional<Text> answer = m_saveAnswers.front();
        m_saveAnswers.pop_front();
        if (!answer)
            return false;
        TypeIntoSaveDialog(dialog, QFile::decodeName(QByteArray::fromStdString(*answer)));
        return true;
    });
}

void MainWindowFixture::letDialogsBeAnswered()
{
    QCoreApplication::processEvents();
}

void MainWindowFixture::TearDown()
{
    // The window goes first while the hooks are still installed, so anything raised while it is
    // destroyed still meets the test hooks.
    m_window.reset();
    PackQuitEngine();
    SetRunDirectoryForTest(std::nullopt);
    SetMessageBoxHandlerForTest({});
    SetTerminateProcessHookForTest({});
    SetAddressOpenerForTest({});
    SetSaveDialogDriverForTest({});
    ResetProgramEndForTest();
}

void MainWindowFixture::layOutConfig(bool withStandInEngine)
{
    fs::create_directories(configDir() / "cef");
    WriteFileBytes(configDir() / "SkinH_EL.dll", "");
    if (withStandInEngine)
        fs::copy_file(fs::path(NORVASK_TEST_BINARY_DIR) / "standin_engine" / "cef" /
                          "libaquarius.so",
                      configDir() / "cef" / "libaquarius.so");
}

void MainWindowFixture::buildWindow()
{
    m_window = BuildMainWindow();
}

void MainWindowFixture::startProgram(bool withStandInEngine)
{
    layOutConfig(withStandInEngine);
    buildWindow();
    m_window->window.show();
}

void MainWindowFixture::closeWindow()
{
    m_window->window.close();
}

// Searches only top-level widgets named MainWindow, so controls of other windows are never
// returned; nullptr when none matches.
QWidget *MainWindowFixture::widget(const char16_t *name) const
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QStringLiteral("MainWindow"))
            continue;
        if (auto *found = top->findChild<QWidget *>(QString::fromUtf16(name)))
            return found;
    }
    return nullptr;
}

void MainWindowFixture::focus(QWidget *target)
{
    QWidget *top = target->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // A control lies on a page that may be hidden: show the page first.
    const QString name = target->objectName();
    // The page is chosen from the control's name. The three names listed here sit on page 0 of the
    // first tab set and all others on page 1. The two names listed next sit on page 1 of the
    // second tab set and all others on page 0.
    const bool onOpenPage = name == QStringLiteral(u"编辑框_url") ||
                            name == QStringLiteral(u"编辑框_探测格式") ||
                            name == QStringLiteral(u"按钮_打开");
    const bool onOtherPage = name == QStringLiteral(u"超级列表框_其他结果") ||
                             name == QStringLiteral(u"按钮_其他结果导出");
    m_window->选择夹1.setCurrentPage(onOpenPage ? 0 : 1);
    m_window->选择夹2.setCurrentPage(onOtherPage ? 1 : 0);
    target->setFocus(Qt::OtherFocusReason);
    // qWaitFor keeps processing events until focus holds, and fails the test if its timeout ends
    // first.
    ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }));
}

void MainWindowFixture::addRow(ListView &list, const std::vector<Text> &cells)
{
    // cells.at(0) throws on an empty vector, so a row needs at least its first cell.
    const int row = ListInsertRow(list, cells.at(0));
    for (std::size_t column = 1; column < cells.size(); ++column)
        ListSetCellText(list, row, static_cast<int>(column), cells[column]);
}

std::vector<Text> MainWindowFixture::column(const ListView &list, int column) const
{
    std::vector<Text> texts;
    for (int row = 0; row < ListGetRowCount(list); ++row)
        texts.push_back(ListGetCellText(list, row, column));
    return texts;
}
