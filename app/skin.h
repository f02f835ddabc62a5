#pragma once

// Finding the skin engine library and handing it the skin the program holds.
// Nothing here is shown to the user: a skin that cannot be applied leaves the
// system's look.

#include "text.h"

#include <cstdint>

// The path the last LocateSkinLibrary chose; may name nothing.
extern Text SkinLibraryPath;

// Sets SkinLibraryPath to the trimmed `path` when that exists; otherwise to
// the system-directory copy of the skin engine, else the run-directory copy,
// else the trimmed `path` itself.
void LocateSkinLibrary(const Text &path);

// The system library directory, ending in "/".
Text GetSystemDirectoryWithSlash();

// True when SkinLibraryPath names a library with the export `name`; the next
// external call is then bound to that export.
bool SkinLibraryHasExport(const Text &name);

// Calls the skin engine's SkinH_AttachRes with the skin and the optional
// arguments; true when it answered 0.
bool AttachSkinResource(const ByteBlock &skin, const char *text = nullptr, std::int32_t a = 0,
                        std::int32_t b = 0, std::int32_t c = 0);
