// The library registry behind BindNextDllCall. Handles are owned by
// HeldLibrary objects, so a library is closed exactly once whichever path
// drops it.

#include "dll.h"

#include "text_compare.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <dlfcn.h>
#include <memory>
#include <utility>

namespace {

class HeldLibrary
{
public:
    HeldLibrary(Text path, void *handle) : m_path(std::move(path)), m_handle(handle) {}
    ~HeldLibrary()
    {
        if (m_handle != nullptr)
            ::dlclose(m_handle);
    }
    HeldLibrary(const HeldLibrary &) = delete;
    HeldLibrary &operator=(const HeldLibrary &) = delete;

    const Text &path() const { return m_path; }
    void *lookUp(const Text &name) const { return ::dlsym(m_handle, name.c_str()); }

private:
    Text m_path;
    void *m_handle;
};

struct Registry
{
    // Kept in load order: a reuse through findHeld does not move a library, so eviction drops the
    // first loaded even if it was bound recently.
    std::deque<std::unique_ptr<HeldLibrary>> held; // oldest first
    // Set only by a successful bind; cleared by TakeBoundExport and by the argument-less
    // BindNextDllCall.
    void *pendingExport = nullptr;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

std::optional<Text> fullPathOf(const Text &file)
{
    // realpath resolves links and fails for a missing file, so such a path never reaches dlopen.
    char resolved[PATH_MAX];
    if (file.empty() || ::realpath(file.c_str(), resolved) == nullptr)
        return std::nullopt;
    return Text(resolved);
}

HeldLibrary *findHeld(const Text &fullPath)
{
    auto &held = registry().held;
    // Paths are the file system's bytes: only ASCII letters fold.
    const auto it = std::find_if(held.begin(), held.end(), [&](const auto &library) {
        return EqualIgnoringAsciiCase(library->path(), fullPath);
    });
    return it == held.end() ? nullptr : it->get();
}

void keep(std::unique_ptr<HeldLibrary> library)
{
    auto &held = registry().held;
    // With 20 libraries held, keeping another destroys the front HeldLibrary, whose destructor
    // calls dlclose.
    if (static_cast<int>(held.size()) >= kMaxHeldDlls)
        held.pop_front();
    held.push_back(std::move(library));
}

} // namespace

bool BindNextDllCall(const Text &file, const Text &exportName)
{
    // Clears any earlier binding first, so every failure below leaves nothing pending.
    BindNextDllCall();
    const std::optional<Text> fullPath = fullPathOf(file);
    if (!fullPath)
        return false;
    if (HeldLibrary *library = findHeld(*fullPath)) {
        // An already held library stays held even when the export is missing.
        registry().pendingExport = library->lookUp(exportName);
        return registry().pendingExport != nullptr;
    }
    void *handle = ::dlopen(fullPath->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return false;
    // Owned from here on: dropping it unloads a library that failed the test.
    auto library = std::make_unique<HeldLibrary>(*fullPath, handle);
    void *address = library->lookUp(exportName);
    // Returning here destroys `library`, which closes the handle just opened.
    if (address == nullptr)
        return false;
    keep(std::move(library));
    registry().pendingExport = address;
    return true;
}

bool BindNextDllCall()
{
    registry().pendingExport = nullptr;
    return true;
}

void *TakeBoundExport()
{
    // Reads and clears in one step, so a second CallBound finds nothing pending.
    return std::exchange(registry().pendingExport, nullptr);
}

std::vector<Text> HeldDllPathsForTest()
{
    std::vector<Text> paths;
    for (const auto &library : registry().held)
        paths.push_back(library->path());
    return paths;
}

void ReleaseHeldDllsForTest()
{
    BindNextDllCall();
    // Ending the binding first leaves no address into a library that clear then unloads.
    registry().held.clear();
}
