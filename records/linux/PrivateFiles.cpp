/*
 * Creates files and folders with access for their owner only, and moves a file to a new name
 * without overwriting what is there. A PrivateFile goes through Create, Write and Close. Only
 * Close flushes to disk and can report a late failure; the destructor just releases a descriptor
 * still open.
 */
#include "records/PrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string Reason(int error) { return std::strerror(error); }

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

PrivateFile::~PrivateFile()
{
    if (IsOpen()) ::close(Descriptor(handle_));
}

bool PrivateFile::Create(const std::string& path, std::string& error)
{
    // O_EXCL fails on anything at the name, O_NOFOLLOW makes sure a dangling
    // link is not created through either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make " + path + ": " + Reason(errno);
        return false;
    }
    handle_ = fd;
    return true;
}

bool PrivateFile::Write(const void* bytes, std::size_t count, std::string& error)
{
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = ::write(Descriptor(handle_), at, count);
        // A signal interrupted the call before any byte was taken, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes zero bytes sets no errno, so EIO stands in for the reason.
            error = Reason(written < 0 ? errno : EIO);
            return false;
        }
        // One call may take only a part: if 600 of 1000 bytes went out, the next call gets the
        // remaining 400.
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PrivateFile::Close(std::string& error)
{
    if (!IsOpen()) return true;
    const int fd = Descriptor(handle_);
    // Cleared before the descriptor is released, so neither a second Close nor the destructor
    // closes a number the system may have given out again.
    handle_ = Closed;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file system without fsync
    // Saved at once, since close may overwrite errno before the message is made.
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = Reason(synced ? errno : syncError);
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string& error)
{
    std::error_code code;
    const std::filesystem::path folder(path);
    // A failure here is not checked: if the parent is still missing, mkdir below fails and gives
    // the reason.
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), code);
    // EEXIST may mean the folder from an earlier run or a file in the way; the stat below tells
    // them apart.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + path + ": " + Reason(errno);
        return false;
    }
    struct stat status{};
    const bool found = ::stat(path.c_str(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
        error = "cannot make " + path + ": " + Reason(found ? ENOTDIR : errno);
        return false;
    }
    // A folder an older version made readable by others becomes ours alone.
    if ((status.st_mode & 077) != 0 && status.st_uid == ::geteuid() && ::chmod(path.c_str(), 0700) != 0) {
        // Reached only for a folder of the user's own whose mode lets others in: 0755 & 077 leaves
        // 055, while 0700 leaves 0.
        error = "cannot make " + path + " private: " + Reason(errno);
        return false;
    }
    return true;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& error)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return MoveResult::Moved;
    if (errno == EEXIST) return MoveResult::NameTaken;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails on
        // an existing name just the same, then the temporary name goes.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return MoveResult::Moved;
        }
        if (errno == EEXIST) return MoveResult::NameTaken;
    }
    // The reason is link's when the fallback was tried, otherwise renameat2's.
    error = "cannot write " + to + ": " + Reason(errno);
    return MoveResult::Failed;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
