#pragma once

// A browser of the engine over Qt WebEngine: a QWebEngineView on a page of the
// engine's profile, living in a parent widget the engine does not own.

#include "objects.h"

#include <QPointer>
#include <QString>

class QWebEngineProfile;
class QWidget;

namespace aquarius {

// Creates the view as a child of `parent`, covering it and following its
// size, with the settings applied and every request of its page raised as a
// resource event.
Ref<Browser> CreateBrowser(QWidget *parent, QWebEngineProfile *profile,
                           const AqBrowserSettings &settings);

// Loads the typed address so that the page and all its resources are
// requested anew, in a new page: the one before stops first, and none of its
// loads reaches the network any more.
// An address that gives no URL loads nothing. Not while a resource event of
// the browser is raised.
void LoadAddressAnew(Browser &browser, const QString &address);

// Whether LoadAddressAnew loads the typed address: it gives a URL.
bool AddressLoads(const QString &address);

// Takes the page from the browser: from now on it raises no resource event
// and its loads stop. The caller retires it (RetirePage).
QPointer<QWebEnginePage> LetPageGo(Browser &browser);

// Stops a page that was let go, and deletes it once every request it had
// already made has met its interceptor (which blocks them all); it is deleted
// with its view at the latest.
void RetirePage(const QPointer<QWebEnginePage> &page);

} // namespace aquarius
