// The system library directory is the folder the C library was loaded from,
// with links resolved, so that it is right for the machine's architecture.

#include "system_paths.h"

#include "files.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::optional<Text> s_systemDirectoryForTest;

// A library in "/" (or, never seen, a bare name) lies in "/".
Text directoryOf(const Text &path)
{
    const Text folder = FolderOfPath(path);
    return folder.empty() ? Text("/") : folder;
}

Text findSystemLibraryDirectory()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&::getpid), &info) == 0 || info.dli_fname == nullptr)
        return "/usr/lib";
    char resolved[PATH_MAX];
    if (::realpath(info.dli_fname, resolved) == nullptr)
        return directoryOf(info.dli_fname);
    return directoryOf(resolved);
}

const Text &systemLibraryDirectory()
{
    static const Text directory = findSystemLibraryDirectory();
    return directory;
}

} // namespace

int GetSystemDirectoryA(char *buffer, int size)
{
    const Text &directory =
        s_systemDirectoryForTest ? *s_systemDirectoryForTest : systemLibraryDirectory();
    const int needed = GetTextLength(directory) + 1;
    if (buffer == nullptr || size < needed)
        return needed;
    std::memcpy(buffer, directory.c_str(), static_cast<std::size_t>(needed));
    return needed - 1;
}

void SetSystemDirectoryForTest(std::optional<Text> directory)
{
    s_systemDirectoryForTest = std::move(directory);
}
