/*
 * Keeps files opened for writing lines under numbers handed to callers, each mapped to its POSIX
 * descriptor in one process-wide table. OpenDiskFile adds an entry; the seek and write calls look
 * the number up and do nothing or fail for an unknown one; CloseDiskFile closes the descriptor and
 * drops the entry.
 */
#include "disk_file.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// The open files of the program by number; numbers start at 1.
struct OpenFiles
{
    std::map<int, int> descriptors;
    // Numbers only grow, so a closed number stays unknown instead of naming a later file.
    int nextNumber = 1;
};

OpenFiles &openFiles()
{
    static OpenFiles files;
    return files;
}

int descriptorOf(int file)
{
    const auto &descriptors = openFiles().descriptors;
    const auto it = descriptors.find(file);
    return it == descriptors.end() ? -1 : it->second;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // An interrupted write is retried; a zero-byte write counts as failure, so the loop cannot
        // spin.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

int OpenDiskFile(const Text &path, int mode)
{
    if (path.empty() || mode != kOpenWriteKeep)
        return 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    OpenFiles &files = openFiles();
    const int number = files.nextNumber++;
    files.descriptors[number] = fd;
    return number;
}

void SeekFileEnd(int file)
{
    const int fd = descriptorOf(file);
    if (fd >= 0)
        ::lseek(fd, 0, SEEK_END);
}

bool WriteTextLines(int file, const Text &text)
{
    const int fd = descriptorOf(file);
    if (fd < 0)
        return false;
    const Text line = text + "\r\n";
    return writeAll(fd, line.data(), line.size());
}

void CloseDiskFile(int file)
{
    const int fd = descriptorOf(file);
    if (fd < 0)
        return;
    ::close(fd);
    openFiles().descriptors.erase(file);
}
