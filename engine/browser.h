#pragma once

// A browser of the engine: a QWebEngineView on a page of the engine's profile,
// living in a parent widget the engine does not own.

#include "objects.h"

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
// requested anew; an address that gives no URL loads nothing.
void LoadAddressAnew(Browser &browser, const QString &address);

} // namespace aquarius
