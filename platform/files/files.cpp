// File routines over POSIX calls. Every descriptor is owned by a FileHandle,
// so it is closed on every path.

#include "files.h"

#include "file_descriptor.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// When set, GetRunDirectory returns it instead of reading /proc/self/exe.
std::optional<Text> s_runDirectoryForTest;

constexpr int kDirectoryAttribute = 16;

} // namespace

Text FolderOfPath(const Text &path)
{
    const std::size_t slash = path.rfind('/');
    // E.g. "a/b/c" gives "a/b", while "/c" and "c" both give the empty text.
    return slash == Text::npos ? Text() : path.substr(0, slash);
}

Text NameOfPath(const Text &path)
{
    const std::size_t slash = path.rfind('/');
    // E.g. "a/b/c" gives "c", and a path ending in "/" gives the empty text.
    return slash == Text::npos ? path : path.substr(slash + 1);
}

Text ReadLinkTarget(const Text &link)
{
    Text target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    // readlink adds no terminating zero and returns -1 on error; the buffer is cut to the length
    // it reports.
    if (length <= 0)
        return {};
    target.resize(static_cast<std::size_t>(length));
    return target;
}

Text GetRunDirectory()
{
    if (s_runDirectoryForTest)
        return *s_runDirectoryForTest;
    // The link's target is the program file's path; its folder part is the run directory.
    return FolderOfPath(ReadLinkTarget("/proc/self/exe"));
}

void SetRunDirectoryForTest(std::optional<Text> directory)
{
    s_runDirectoryForTest = std::move(directory);
}

bool CheckFileExists(const Text &path)
{
    struct stat info
    {
    };
    // The entry itself counts, even a link whose target is gone.
    return !path.empty() && ::lstat(path.c_str(), &info) == 0;
}

int PathIsDirectory(const Text &path)
{
    struct stat info
    {
    };
    // stat follows links, so a link to a directory counts as a directory.
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    return S_ISDIR(info.st_mode) ? kDirectoryAttribute : 0;
}

ByteBlock ReadWholeFile(const Text &path)
{
    // Only a regular file opens; a pipe, device or folder reads as empty, like a missing file.
    const FileHandle file = OpenRegularFile(path, O_RDONLY);
    if (!file.isOpen())
        return {};
    ByteBlock bytes;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool WriteWholeFile(const Text &path, const ByteBlock &bytes)
{
    // Opened without truncation first: a file that another writer holds
    // locked keeps its contents.
    FileHandle file = OpenRegularFile(path, O_WRONLY | O_CREAT);
    if (!file.isOpen())
        return false;
    // A non-blocking exclusive lock fails at once when another writer holds one, before anything
    // is truncated.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (::ftruncate(file.get(), 0) != 0)
        return false;
    const bool written = WriteAll(file.get(), bytes.data(), bytes.size());
    // A failing close also gives false; closing releases the lock.
    return file.close() && written;
}
