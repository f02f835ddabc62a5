#pragma once

// A program folder with the real engine of the build, for the tests and
// benchmarks that run it.

#include <filesystem>

// Copies the build's engine folder into `programDir`/config/cef.
void InstallBuiltEngine(const std::filesystem::path &programDir);

// Lays out a whole program folder at `programDir` (the built engine and an
// empty skin library file) and makes it the program's run directory, with
// ending processes by name turned off.
void LayOutBuiltProgramFolder(const std::filesystem::path &programDir);
