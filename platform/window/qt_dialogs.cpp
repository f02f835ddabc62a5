// Message boxes and the save dialog, each with a seam through which tests
// answer instead of a person.

#include "qt_dialogs.h"

#include "dialogs.h"
#include "qt_controls.h"
#include "qt_text.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

std::function<int(const MessageBoxCall &)> &messageBoxHandler()
{
    static std::function<int(const MessageBoxCall &)> handler;
    return handler;
}

std::function<bool(QFileDialog &)> &saveDialogDriver()
{
    static std::function<bool(QFileDialog &)> driver;
    return driver;
}

// "label|pattern|label|pattern" → Qt's "label (pattern)" filters.
QStringList nameFilters(const Text &filter)
{
    const QStringList parts = ToScreen(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return filters;
}

// Where the first save dialog of a run opens: the user's documents folder, or
// home when there is none. Left to itself the dialog would open in the current
// directory, which the browser pack has made the engine folder.
QString firstSaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// Paths are the file system's own bytes, never the code page of the texts.
QString pathOnScreen(const Text &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

Text pathOnDisk(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

bool runSaveDialog(QFileDialog &dialog)
{
    if (saveDialogDriver())
        return saveDialogDriver()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

int ShowMessageBox(const Text &text, int buttons, const Text &title, Window *)
{
    if (messageBoxHandler())
        return messageBoxHandler()(MessageBoxCall{text, title, buttons});
    QMessageBox box(QMessageBox::NoIcon, ToScreen(title), ToScreen(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return 0;
}

void SetMessageBoxHandlerForTest(std::function<int(const MessageBoxCall &)> handler)
{
    messageBoxHandler() = std::move(handler);
}

void SetSaveDialogDriverForTest(std::function<bool(QFileDialog &)> driver)
{
    saveDialogDriver() = std::move(driver);
}

bool QtCommonDlg::show()
{
    QFileDialog dialog(m_owner, ToScreen(m_settings.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(m_settings.filter);
    dialog.setNameFilters(filters);
    if (m_settings.selectedFilter < filters.size())
        dialog.selectNameFilter(filters[m_settings.selectedFilter]);
    // "*.txt" → "txt"
    QString suffix = ToScreen(m_settings.defaultExtension);
    suffix.remove(QStringLiteral("*."));
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !m_settings.overwritePrompt);
    if (m_fileName.empty())
        dialog.setDirectory(firstSaveFolder());
    else
        dialog.selectFile(pathOnScreen(m_fileName));
    if (!runSaveDialog(dialog))
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    m_fileName = pathOnDisk(chosen.constFirst());
    return true;
}
