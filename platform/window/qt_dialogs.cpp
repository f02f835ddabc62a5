// Message boxes and the save dialog, each with a seam through which tests
// answer instead of a person.

#include "qt_dialogs.h"

#include "dialogs.h"
#include "event_gate.h"
#include "program.h"
#include "qt_controls.h"
#include "qt_text.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <vector>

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

// The file dialog's own question before an existing file would turn an event
// loop of its own; this one asks with a box that turns none, and confirms the
// dialog only once the user has said yes.
class SaveFileDialog : public QFileDialog
{
public:
    SaveFileDialog(QWidget *owner, const QString &title, bool askBeforeReplacing)
        : QFileDialog(owner, title), m_askBeforeReplacing(askBeforeReplacing)
    {
        setOption(QFileDialog::DontConfirmOverwrite, true);
    }

    void accept() override
    {
        const QString chosen = selectedFiles().value(0);
        const QFileInfo file(chosen);
        if (!m_askBeforeReplacing || chosen.isEmpty() || !file.exists() || file.isDir()) {
            QFileDialog::accept();
            return;
        }
        auto *question = new QMessageBox(
            QMessageBox::Warning, windowTitle(),
            tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName()),
            QMessageBox::Yes | QMessageBox::No, this);
        question->setDefaultButton(QMessageBox::No);
        question->setAttribute(Qt::WA_DeleteOnClose);
        connect(question, &QMessageBox::finished, this, [this](int answer) {
            if (answer == QMessageBox::Yes)
                QFileDialog::accept();
        });
        question->open();
    }

private:
    bool m_askBeforeReplacing;
};

// Message boxes that are open; their event loop is the program's.
std::vector<QPointer<QMessageBox>> &openMessageBoxes()
{
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

bool &quitWhenMessagesClosed()
{
    static bool quit = false;
    return quit;
}

void forgetClosedMessageBoxes()
{
    auto &boxes = openMessageBoxes();
    boxes.erase(
        std::remove_if(boxes.begin(), boxes.end(),
                       [](const QPointer<QMessageBox> &box) { return !box || !box->isVisible(); }),
        boxes.end());
}

void messageBoxClosed()
{
    forgetClosedMessageBoxes();
    if (openMessageBoxes().empty() && std::exchange(quitWhenMessagesClosed(), false))
        QCoreApplication::quit();
}

} // namespace

void ShowMessageBox(const Text &text, int buttons, const Text &title, Window *)
{
    if (messageBoxHandler()) {
        messageBoxHandler()(MessageBoxCall{text, title, buttons});
        return;
    }
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, ToScreen(title), ToScreen(text), QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [] {
        QMetaObject::invokeMethod(qApp, &messageBoxClosed, Qt::QueuedConnection);
    });
    openMessageBoxes().emplace_back(box);
    box->open();
}

void RunMessageLoopWhileMessagesShow()
{
    forgetClosedMessageBoxes();
    if (openMessageBoxes().empty())
        return;
    quitWhenMessagesClosed() = true;
    RunMessageLoop();
}

void CloseMessageBoxes()
{
    const std::vector<QPointer<QMessageBox>> boxes = openMessageBoxes();
    for (const QPointer<QMessageBox> &box : boxes) {
        if (box)
            box->close();
    }
}

void SetMessageBoxHandlerForTest(std::function<int(const MessageBoxCall &)> handler)
{
    messageBoxHandler() = std::move(handler);
}

void SetSaveDialogDriverForTest(std::function<bool(QFileDialog &)> driver)
{
    saveDialogDriver() = std::move(driver);
}

QtCommonDlg::~QtCommonDlg()
{
    // A dialog still open goes unanswered: what would follow it never runs.
    if (m_open) {
        m_open->disconnect();
        delete m_open.data();
    }
}

namespace {

// The save dialog with its settings, starting at the file name confirmed
// last, else in the first save folder.
SaveFileDialog *newSaveDialog(QWidget *owner, const SaveDialogSettings &settings,
                              const Text &fileName)
{
    auto *dialog = new SaveFileDialog(owner, ToScreen(settings.title), settings.overwritePrompt);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(settings.filter);
    dialog->setNameFilters(filters);
    if (settings.selectedFilter < filters.size())
        dialog->selectNameFilter(filters[settings.selectedFilter]);
    // "*.txt" → "txt"
    QString suffix = ToScreen(settings.defaultExtension);
    suffix.remove(QStringLiteral("*."));
    dialog->setDefaultSuffix(suffix);
    if (fileName.empty())
        dialog->setDirectory(firstSaveFolder());
    else
        dialog->selectFile(pathOnScreen(fileName));
    return dialog;
}

} // namespace

void QtCommonDlg::show(std::function<void()> confirmed)
{
    if (m_open)
        return;
    SaveFileDialog *dialog = newSaveDialog(m_owner, m_settings, m_fileName);
    m_open = dialog;
    const auto closed = [this, dialog, confirmed = std::move(confirmed)](bool accepted) {
        m_open = nullptr;
        dialog->deleteLater();
        const QString chosen = dialog->selectedFiles().value(0);
        if (!accepted || chosen.isEmpty())
            return;
        m_fileName = pathOnDisk(chosen);
        // What follows the dialog is the rest of its handler.
        const event_gate::HandlerScope scope(false);
        confirmed();
    };
    if (const auto driver = saveDialogDriver()) {
        // Played from the event loop, as a user would, once the handler that
        // opened the dialog has returned.
        QTimer::singleShot(0, dialog, [dialog, closed, driver] { closed(driver(*dialog)); });
        return;
    }
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [closed](int result) { closed(result == QDialog::Accepted); });
    dialog->open(); // modal for the window
}
