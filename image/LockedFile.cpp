/*
 * Opens a regular file read-only under an exclusive flock, held until the destructor closes the
 * descriptor. When any step of the constructor fails, fd_ ends at -1, and Length then answers 0
 * and ReadAt false.
 */
#include "image/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

LockedFile::LockedFile(const std::string& path)
{
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    struct stat info {};
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0) close(fd_);  // closing releases the lock
}

std::uint64_t LockedFile::Length() const
{
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

bool LockedFile::ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const
{
    if (fd_ < 0) return false;
    std::uint32_t done = 0;
    while (done < size) {
        // pread may deliver less than asked, so each pass continues at done. An interrupted call
        // is repeated; 0 means the file ended first.
        ssize_t got = pread(fd_, dest + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}
