// Message boxes and the save dialog, each with a seam through which tests
// answer instead of a person.

#include "dialogs.h"
#include "qt_controls.h"
#include "qt_text.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// The handler a test installs through SetMessageBoxHandlerForTesting; a function-local static, so
// it exists from its first use, and while it is empty the real box is shown.
std::function<int(const MessageBoxCall &)> &messageBoxHandler()
{
    static std::function<int(const MessageBoxCall &)> handler;
    return handler;
}

// The test handler for QtCommonDlg::show: it gets the current file name and returns the chosen
// one, or an empty optional to act as a cancel.
std::function<std::optional<Text>(const Text &)> &saveDialogHandler()
{
    static std::function<std::optional<Text>(const Text &)> handler;
    return handler;
}

// "label|pattern|label|pattern" → Qt's "label (pattern)" filters.
QStringList nameFilters(const Text &filter)
{
    const QStringList parts = ToScreen(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Labels and patterns are taken in pairs, so "Text|*.txt|All|*.*" gives "Text (*.txt)" and
    // "All (*.*)", and a last label without a pattern is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return filters;
}

} // namespace

int ShowMessageBox(const Text &text, int buttons, const Text &title, Window *)
{
    if (messageBoxHandler())
        return messageBoxHandler()(MessageBoxCall{text, title, buttons});
    // The real box offers Ok alone, so its result here is always 0.
    QMessageBox box(QMessageBox::NoIcon, ToScreen(title), ToScreen(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return 0;
}

void SetMessageBoxHandlerForTesting(std::function<int(const MessageBoxCall &)> handler)
{
    messageBoxHandler() = std::move(handler);
}

void SetSaveDialogHandlerForTesting(std::function<std::optional<Text>(const Text &)> handler)
{
    saveDialogHandler() = std::move(handler);
}

bool QtCommonDlg::show()
{
    if (saveDialogHandler()) {
        const std::optional<Text> chosen = saveDialogHandler()(m_fileName);
        if (!chosen)
            return false;
        // A test's answer replaces the file name just as the user's choice would.
        m_fileName = *chosen;
        return true;
    }
    QFileDialog dialog(m_owner, ToScreen(m_settings.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(m_settings.filter);
    dialog.setNameFilters(filters);
    // An index past the last filter leaves Qt's own choice of filter.
    if (m_settings.selectedFilter < filters.size())
        dialog.selectNameFilter(filters[m_settings.selectedFilter]);
    // "*.txt" → "txt"
    QString suffix = ToScreen(m_settings.defaultExtension);
    // Every "*." is removed, since Qt wants the bare suffix.
    suffix.remove(QStringLiteral("*."));
    dialog.setDefaultSuffix(suffix);
    // The overwrite question is asked only when the settings ask for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !m_settings.overwritePrompt);
    if (!m_fileName.empty())
        dialog.selectFile(ToScreen(m_fileName));
    // On cancel, or with no file chosen, m_fileName keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = FromScreen(dialog.selectedFiles().constFirst());
    return true;
}
