/*
 * Resolves paths with realpath and probes a library with dlopen's RTLD_NOLOAD, which returns a
 * handle only for a library already mapped; that extra reference is dropped at once.
 */
#include "fixture_libraries.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

Text FullPathOf(const Text &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? Text(resolved) : Text();
}

Text SkinFixtureLibrary(const char *name)
{
    return FullPathOf(Text(NORVASK_TEST_BINARY_DIR "/skin_fixtures/") + name + ".so");
}

bool IsLibraryLoaded(const Text &path)
{
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        ::dlclose(handle);
    return handle != nullptr;
}
