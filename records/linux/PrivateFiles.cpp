#include "records/PrivateFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "records/linux/StoreCalls.h"

namespace {

std::string Reason(int error) { return std::strerror(error); }

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

// Syncs the folder that holds `path`: a new name in it reaches the disk
// only so (fsync(2)). A file system that cannot sync a folder says EINVAL.
bool SyncFolderOf(const std::string& path, std::string& error)
{
    const StoreCalls& calls = RecordStoreCalls();
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const std::string folder = parent.empty() ? "." : parent.string();
    const int fd = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = "cannot sync " + folder + ": " + Reason(errno);
        return false;
    }
    const bool synced = calls.fsync(fd) == 0 || errno == EINVAL;
    const int syncError = errno;
    calls.close(fd);
    if (!synced) error = "cannot sync " + folder + ": " + Reason(syncError);
    return synced;
}

}  // namespace

PrivateFile::~PrivateFile()
{
    if (IsOpen()) RecordStoreCalls().close(Descriptor(handle_));
}

bool PrivateFile::Create(const std::string& path, std::string& error)
{
    // O_EXCL fails on anything at the name, O_NOFOLLOW makes sure a dangling
    // link is not created through either.
    const int fd = RecordStoreCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot make " + path + ": " + Reason(errno);
        return false;
    }
    // Held while it is written: a lister tells a record still being made
    // from the leftover of an update that was interrupted.
    ::flock(fd, LOCK_EX | LOCK_NB);
    handle_ = fd;
    return true;
}

bool PrivateFile::Write(const void* bytes, std::size_t count, std::string& error)
{
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = RecordStoreCalls().write(Descriptor(handle_), at, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = Reason(written < 0 ? errno : EIO);
            return false;
        }
        at += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PrivateFile::Close(std::string& error)
{
    if (!IsOpen()) return true;
    const StoreCalls& calls = RecordStoreCalls();
    const int fd = Descriptor(handle_);
    handle_ = Closed;
    const bool synced = calls.fsync(fd) == 0 || errno == EINVAL;  // EINVAL: a file system without fsync
    const int syncError = errno;
    const bool closed = calls.close(fd) == 0;
    if (!synced || !closed) {
        error = Reason(synced ? errno : syncError);
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string& error)
{
    const StoreCalls& calls = RecordStoreCalls();
    std::error_code code;
    const std::filesystem::path folder(path);
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), code);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + path + ": " + Reason(errno);
        return false;
    }
    struct stat status{};
    const bool found = calls.stat(path.c_str(), &status) == 0;
    if (!found || !S_ISDIR(status.st_mode)) {
        error = "cannot make " + path + ": " + Reason(found ? ENOTDIR : errno);
        return false;
    }
    // A folder an older version made readable by others becomes ours alone.
    if ((status.st_mode & 077) != 0 && status.st_uid == calls.geteuid() && ::chmod(path.c_str(), 0700) != 0) {
        error = "cannot make " + path + " private: " + Reason(errno);
        return false;
    }
    return true;
}

bool FolderIsUsers(const std::string& path, std::string& error)
{
    const StoreCalls& calls = RecordStoreCalls();
    struct stat status{};
    if (calls.stat(path.c_str(), &status) != 0) {
        error = "cannot tell who owns " + path + ": " + Reason(errno);
        return false;
    }
    if (status.st_uid == calls.geteuid()) return true;
    error = path + " belongs to another account (user ID " + std::to_string(status.st_uid) +
            "), which could delete or rename the records in it";
    return false;
}

bool BeingWritten(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& error)
{
    const StoreCalls& calls = RecordStoreCalls();
    bool moved = calls.renameNoReplace(from.c_str(), to.c_str()) == 0;
    if (!moved && errno == EEXIST) return MoveResult::NameTaken;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a hard link fails on
        // an existing name just the same, then the temporary name goes.
        moved = calls.link(from.c_str(), to.c_str()) == 0;
        if (!moved && errno == EEXIST) return MoveResult::NameTaken;
        if (moved) calls.unlink(from.c_str());
    }
    if (!moved) {
        error = "cannot write " + to + ": " + Reason(errno);
        return MoveResult::Failed;
    }
    // The file is whole on the disk; its new name is only once its folder is.
    return SyncFolderOf(to, error) ? MoveResult::Moved : MoveResult::Failed;
}

bool RemoveFile(const std::string& path) { return RecordStoreCalls().unlink(path.c_str()) == 0; }
