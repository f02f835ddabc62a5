#pragma once

// The system's library directory, the place a shared library is looked for
// after the program's own folders.

#include "text.h"

#include <optional>

// Writes the system library directory (e.g. "/usr/lib/x86_64-linux-gnu") and
// a terminating NUL into `buffer` and returns its length. When it does not fit
// in `size` bytes nothing is written and the size it needs is returned.
int GetSystemDirectoryA(char *buffer, int size);

// Test seam: GetSystemDirectoryA reports `directory` until it is reset with
// nullopt.
void SetSystemDirectoryForTest(std::optional<Text> directory);
