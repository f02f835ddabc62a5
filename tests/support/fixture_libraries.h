#pragma once

// The stand-in skin engines built in tests/skin_fixtures, and whether a
// library is mapped into the test process.

#include "text.h"

// `path` with every link and "." or ".." resolved; empty when it does not
// exist.
Text FullPathOf(const Text &path);

// The full path of the stand-in library tests/skin_fixtures/<name>.so.
Text SkinFixtureLibrary(const char *name);

// True when the library at `path` is mapped into this process.
bool IsLibraryLoaded(const Text &path);
