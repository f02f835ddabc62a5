/*
 * Keeps files opened for writing lines under numbers from 1 up, in one process-wide map that owns
 * a FileHandle per number. Opening refuses anything but a regular file; seeking and writing ignore
 * or fail on an unknown number; closing erases the entry, and with it the descriptor.
 */
#include "disk_file.h"

#include "file_descriptor.h"

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

// The open files of the program by number; numbers start at 1.
struct OpenFiles
{
    std::map<int, FileHandle> handles;
    int nextNumber = 1;
};

OpenFiles &openFiles()
{
    static OpenFiles files;
    return files;
}

int descriptorOf(int file)
{
    const auto &handles = openFiles().handles;
    const auto it = handles.find(file);
    return it == handles.end() ? -1 : it->second.get();
}

} // namespace

int OpenDiskFile(const Text &path, int mode)
{
    if (mode != kOpenWriteKeep)
        return 0;
    FileHandle handle = OpenRegularFile(path, O_WRONLY | O_CREAT);
    if (!handle.isOpen())
        return 0;
    OpenFiles &files = openFiles();
    const int number = files.nextNumber++;
    // Moved in, the handle keeps its descriptor open until the entry is erased.
    files.handles.emplace(number, std::move(handle));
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
    return WriteAll(fd, line.data(), line.size());
}

void CloseDiskFile(int file)
{
    openFiles().handles.erase(file);
}
