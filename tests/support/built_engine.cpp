/*
 * Sets up a program folder around the engine built with the tests: the engine tree is copied in
 * recursively, an empty skin library file is created, and the folder becomes the program's run
 * directory.
 */
#include "built_engine.h"

#include "files.h"
#include "process.h"

#include <fstream>

namespace fs = std::filesystem;

void InstallBuiltEngine(const fs::path &programDir)
{
    fs::create_directories(programDir / "config");
    fs::copy(fs::path(NORVASK_BUILD_DIR) / "config" / "cef", programDir / "config" / "cef",
             fs::copy_options::recursive);
}

void LayOutBuiltProgramFolder(const fs::path &programDir)
{
    InstallBuiltEngine(programDir);
    // The temporary stream creates the empty file and closes it at the end of this statement.
    std::ofstream(programDir / "config" / "SkinH_EL.dll");
    SetRunDirectoryForTest(programDir.string());
    SetTerminateProcessHookForTest([](const Text &) { return false; });
}
