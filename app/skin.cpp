// The skin engine is looked for beside the program and in the system library
// directory; start-up then points it at the copy in the config folder.

#include "skin.h"

#include "dll.h"
#include "files.h"
#include "system_paths.h"

Text SkinLibraryPath;

namespace {

constexpr int kSystemDirectoryBufferSize = 255;

using SkinAttachFunction = std::int32_t(const void *data, std::int32_t size, const char *text,
                                        std::int32_t a, std::int32_t b, std::int32_t c);

} // namespace

void LocateSkinLibrary(const Text &path)
{
    SkinLibraryPath = TrimSpaces(path);
    if (CheckFileExists(SkinLibraryPath))
        return;
    const Text runDirectoryCandidate = GetRunDirectory() + "/SkinH_EL.dll";
    if (CheckFileExists(runDirectoryCandidate))
        SkinLibraryPath = runDirectoryCandidate;
    // Checked even after a run-directory find: the system copy is preferred.
    const Text systemDirectoryCandidate = GetSystemDirectoryWithSlash() + "SkinH_EL.dll";
    if (CheckFileExists(systemDirectoryCandidate))
        SkinLibraryPath = systemDirectoryCandidate;
}

Text GetSystemDirectoryWithSlash()
{
    Text buffer = MakeSpaceText(kSystemDirectoryBufferSize);
    GetSystemDirectoryA(buffer.data(), kSystemDirectoryBufferSize);
    Text directory(buffer.c_str());
    if (GetTextRight(directory, 1) != "/")
        directory += "/";
    return directory;
}

bool SkinLibraryHasExport(const Text &name)
{
    if (!CheckFileExists(SkinLibraryPath))
        return false;
    return BindNextDllCall(SkinLibraryPath, name);
}

bool AttachSkinResource(const ByteBlock &skin, const char *text, std::int32_t a, std::int32_t b,
                        std::int32_t c)
{
    if (!SkinLibraryHasExport("SkinH_AttachRes"))
        return false;
    const std::int32_t count = GetBytesLength(skin);
    const std::optional<std::int32_t> result =
        CallBound<SkinAttachFunction>(static_cast<const void *>(skin.data()), count, text, a, b, c);
    BindNextDllCall();
    return result == 0;
}
