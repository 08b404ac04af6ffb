#include "image/LockedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "image/linux/FileLockCall.h"

namespace {

std::atomic<FileLockCall> g_lockCall{::flock};

// A descriptor on the regular file at `path`, or -1. O_NONBLOCK keeps the
// open itself from waiting (a FIFO without a writer would wait for ever);
// anything but a regular file is then refused, and for the reads that follow
// the flag is cleared again.
int OpenRegularFile(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::generic_category().message(errno);
        return -1;
    }
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const int flags = regular ? fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = regular ? std::generic_category().message(errno) : "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

enum class LockAnswer { Held, HeldByAnother, NotAvailable };

// One try at `operation` (LOCK_EX or LOCK_SH) without waiting. Only
// EWOULDBLOCK means that another holder has the file; any other failure is
// the filesystem's, and `error` keeps it.
LockAnswer TryLock(int fd, int operation, int& error)
{
    if (g_lockCall.load()(fd, operation | LOCK_NB) == 0) return LockAnswer::Held;
    error = errno;
    return error == EWOULDBLOCK ? LockAnswer::HeldByAnother : LockAnswer::NotAvailable;
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Takes the exclusive lock, or where the filesystem cannot give one a shared
// lock, or else none; `fallback` then names the lock taken instead. False
// only when another holder has the file.
bool LockForReading(int fd, const std::string& path, std::string& fallback)
{
    int exclusiveError = 0;
    const LockAnswer exclusive = TryLock(fd, LOCK_EX, exclusiveError);
    if (exclusive != LockAnswer::NotAvailable) return exclusive == LockAnswer::Held;
    const std::string why = "cannot lock " + path + " exclusively (" + ErrorText(exclusiveError) + ")";
    int sharedError = 0;
    switch (TryLock(fd, LOCK_SH, sharedError)) {
    case LockAnswer::Held:
        fallback = why + ": reading it under a shared lock\n";
        return true;
    case LockAnswer::HeldByAnother:
        return false;
    case LockAnswer::NotAvailable:
        break;
    }
    fallback = why + " nor shared (" + ErrorText(sharedError) + "): reading it unlocked\n";
    return true;
}

// Whether another open of the file holds an fcntl write lock on any of it: a
// POSIX record lock (LibreOffice, some sync clients) or an open file
// description lock, neither of which flock sees (flock(2)). Asked as for a
// read lock over the whole file, so only a writer's lock counts: a reader's
// lock changes no byte, and the file reads as it is.
bool WriteLockedByAnother(int fd)
{
    struct flock query {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;  // from 0 to the end, whatever the file's length
    if (fcntl(fd, F_OFD_GETLK, &query) == 0) return query.l_type != F_UNLCK;
    // A kernel or filesystem without OFD locks: the older query, which sees
    // every other process's locks (this process's own never conflict).
    query = {};
    query.l_type = F_RDLCK;
    query.l_whence = SEEK_SET;
    return fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
}

}  // namespace

FileLockCall ReplaceFileLockCall(FileLockCall call) { return g_lockCall.exchange(call); }

LockedFile::LockedFile(const std::string& path)
{
    fd_ = OpenRegularFile(path, openError_);
    if (fd_ >= 0 && (WriteLockedByAnother(fd_) || !LockForReading(fd_, path, lockFallback_))) {
        close(fd_);
        fd_ = -1;
        heldByAnother_ = true;
        openError_ = "another program has it open";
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
        ssize_t got = pread(fd_, dest + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::uint32_t>(got);
    }
    return true;
}
