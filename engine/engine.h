#pragma once

// What the engine's parts tell each other: the browser side raises its
// resource event through the running engine.

#include "objects.h"

#include <QUrl>

namespace aquarius {

// Raises resource_load_start for a request of `browser`'s page; true when the
// load may go on. With the engine quit, every load goes on unasked.
bool RaiseResourceLoadStart(Browser *browser, const QUrl &url);

} // namespace aquarius
