/*
 * Handles the clipboard and opening addresses on Qt, with a replaceable opener so that tests can
 * capture addresses instead of launching them.
 */
#include "desktop.h"
#include "qt_text.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

std::function<void(const Text &)> &addressOpener()
{
    static std::function<void(const Text &)> opener;
    return opener;
}

} // namespace

void SetClipboardText(const Text &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(ToScreen(text));
}

void AppOpenAddress(const Text &address)
{
    // Without a test opener, Qt's desktop services open the address; fromUserInput also accepts
    // addresses that have no scheme.
    if (addressOpener()) {
        addressOpener()(address);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromUserInput(ToScreen(address)));
}

void SetAddressOpenerForTest(std::function<void(const Text &)> opener)
{
    addressOpener() = std::move(opener);
}
