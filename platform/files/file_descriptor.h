#pragma once

// The one place where the platform's file routines open, write and close
// descriptors.

#include "text.h"

#include <cstddef>

// Owns a descriptor and closes it when it goes.
class FileHandle
{
public:
    explicit FileHandle(int fd = -1) : m_fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle &&other) noexcept;
    FileHandle &operator=(FileHandle &&other) noexcept;
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now so that a failing close can be reported.
    bool close();

private:
    int m_fd;
};

// Opens a regular file with `flags` (O_CREAT takes the usual 0666). Anything
// else, a named pipe, a device or a folder, is refused as a file that cannot
// be opened, and the open itself never waits for a pipe's other end.
FileHandle OpenRegularFile(const Text &path, int flags);

// Writes all `size` bytes, going on after interruptions and short writes;
// false when the system refuses a write.
bool WriteAll(int fd, const void *data, std::size_t size);
