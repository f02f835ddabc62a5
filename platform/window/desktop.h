#pragma once

// The rest of the desktop: the clipboard and the system's "open" action.

#include "text.h"

#include <functional>

// Empties the clipboard and puts the text on it as plain text (also when it
// is empty).
void SetClipboardText(const Text &text);

// Hands the address to the desktop's default handler; the outcome is not
// examined.
void AppOpenAddress(const Text &address);
// Tests replace the system's opener with a recorder; an empty function
// restores it.
void SetAddressOpenerForTest(std::function<void(const Text &)> opener);
