#include "file_descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileHandle::~FileHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle::FileHandle(FileHandle &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool FileHandle::close()
{
    const int fd = std::exchange(m_fd, -1);
    return fd >= 0 && ::close(fd) == 0;
}

FileHandle OpenRegularFile(const Text &path, int flags)
{
    if (path.empty())
        return FileHandle();
    // Without O_NONBLOCK, opening a named pipe waits until someone opens its
    // other end; the type is then checked on what was opened, so the entry
    // cannot be swapped between a check and the open.
    FileHandle file(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!file.isOpen())
        return file;
    struct stat info
    {
    };
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileHandle();
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0)
        return FileHandle();
    return file;
}

bool WriteAll(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
