#pragma once

// A started main window in a temporary program directory with its config
// folder, the desktop's dialogs, opener and process ending answered by the
// test.

#include "dialogs.h"
#include "main_window.h"

#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

class QAbstractItemView;
class QFileDialog;
class QPoint;
class QString;
class QWidget;

std::string ReadFileBytes(const std::filesystem::path &path);
void WriteFileBytes(const std::filesystem::path &path, const std::string &bytes);

// Types a name into the save dialog's file box, as a user would.
void TypeIntoSaveDialog(QFileDialog &dialog, const QString &name);
// The full path the save dialog would confirm now, as the file system's
// bytes: before anything is typed, the file it starts with or its folder.
Text SaveDialogChoice(const QFileDialog &dialog);

// A real right-click at `point` on the list, choosing `item` in the popup that
// it opens; false when no popup came at once. The chosen item runs as its menu
// command from the event loop, before this returns. A popup that comes late is
// closed unchosen, so that a test that fails still ends.
bool RightClickAndChoose(QAbstractItemView *view, QPoint point, const QString &item);
// The centre of a list row, in the coordinates of the view's viewport.
QPoint RowCentre(const QAbstractItemView *view, int row);

class MainWindowFixture : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Save dialogs take the answers of m_saveAnswers (as SetUp arranges).
    void answerSaveDialogsFromTheList();
    // A dialog returns at once and is answered from the event loop: lets the
    // answers given so far, and what follows them, run.
    static void letDialogsBeAnswered();
    // Lays out config/: an empty skin library file and cef/, with the
    // stand-in engine in cef/ when asked.
    void layOutConfig(bool withStandInEngine);
    // Builds the window as the program does, which runs its start-up.
    void buildWindow();
    // Lays out config/, builds the window and shows it.
    void startProgram(bool withStandInEngine = false);
    void closeWindow();

    std::filesystem::path configDir() const { return m_dir / "config"; }
    QWidget *widget(const char16_t *name) const;
    // Activates the window, shows the pages the control lies on and gives it
    // the keyboard focus.
    void focus(QWidget *target);

    // Rows put straight into a list, as capture would: URL then cells.
    void addRow(ListView &list, const std::vector<Text> &cells);
    std::vector<Text> column(const ListView &list, int column) const;

    std::filesystem::path m_dir;
    std::unique_ptr<MainWindow> m_window;
    std::vector<MessageBoxCall> m_messages;
    std::vector<Text> m_opened;
    std::vector<Text> m_terminated; // names given to AppTerminateProcess
    // What the user types into the save dialog (a path in the file system's
    // bytes) before confirming it; nothing: cancel.
    std::deque<std::optional<Text>> m_saveAnswers;
    std::vector<Text> m_saveDialogStarts; // SaveDialogChoice as each dialog opened

private:
    QTemporaryDir m_temp;
};
