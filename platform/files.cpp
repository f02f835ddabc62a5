// File routines over POSIX calls. Every descriptor is owned by a FileHandle,
// so it is closed on every path.

#include "files.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// When set, GetRunDirectory returns it instead of reading /proc/self/exe.
std::optional<Text> s_runDirectoryForTest;

// Returned by PathIsDirectory for a directory.
constexpr int kDirectoryAttribute = 16;

// Owns one descriptor, -1 when none, and closes it when it goes; copying is deleted so no
// descriptor is closed twice.
class FileHandle
{
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now so that a failing close can be reported.
    bool close()
    {
        // The handle is emptied first, so its destructor does not close the same number again.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

Text readExecutablePath()
{
    Text buffer(PATH_MAX, '\0');
    // readlink adds no terminating zero; the length it returns trims the buffer, and an error
    // gives the empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

bool writeAll(int fd, const ByteBlock &bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A short write moves on by what was written: 10 bytes of 30 leave 20 for the next call.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

Text GetRunDirectory()
{
    if (s_runDirectoryForTest)
        return *s_runDirectoryForTest;
    const Text program = readExecutablePath();
    const std::size_t slash = program.rfind('/');
    // Everything before the last "/": "/opt/app/run" gives "/opt/app"; no "/" or an unreadable
    // link gives the empty text.
    return slash == Text::npos ? Text() : program.substr(0, slash);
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
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return 0;
    // stat follows links, so a link to a directory counts as one.
    return S_ISDIR(info.st_mode) ? kDirectoryAttribute : 0;
}

ByteBlock ReadWholeFile(const Text &path)
{
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen())
        return {};
    ByteBlock bytes;
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error drops what was read so far.
        if (n < 0)
            return {};
        if (n == 0)
            return bytes;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool WriteWholeFile(const Text &path, const ByteBlock &bytes)
{
    if (path.empty())
        return false;
    // Opened without truncation first: a file that another writer holds
    // locked keeps its contents.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return false;
    // A non-blocking exclusive lock fails at once when another writer holds one, before anything
    // is truncated.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    if (::ftruncate(file.get(), 0) != 0)
        return false;
    const bool written = writeAll(file.get(), bytes);
    // A failing close makes the result false as well; closing also releases the lock.
    return file.close() && written;
}
