// Linux: a device lock is flock on a lock file of its own, in a folder every
// user's processes share, so that two users' updates see each other too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "system/DeviceLock.h"

namespace {

class FileDeviceLock : public DeviceLock {
public:
    explicit FileDeviceLock(int fd) : fd_(fd) {}
    ~FileDeviceLock() override { ::close(fd_); }  // closing lets the flock go
    FileDeviceLock(const FileDeviceLock&) = delete;
    FileDeviceLock& operator=(const FileDeviceLock&) = delete;

private:
    int fd_;
};

bool IsFolder(const char* path)
{
    struct stat st {};
    return path != nullptr && *path != '\0' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// /run/lock is shared by every user (sticky, like /tmp); the user's runtime
// folder where a system has none.
std::string LockFolder()
{
    if (IsFolder("/run/lock")) return "/run/lock";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsFolder(runtime)) return runtime;
    return "/tmp";
}

}  // namespace

DeviceLockResult TakeDeviceLock(const std::string& deviceKey, std::unique_ptr<DeviceLock>& lock)
{
    const std::string path = LockFolder() + "/" + DeviceLockName(deviceKey) + ".lock";
    // Read-only is enough for flock; never through a link another user planted,
    // and never waiting on a FIFO planted there (only a regular file is taken).
    // 0644 so that another user's copy can open the same file and wait its turn.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return DeviceLockResult::Held;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return DeviceLockResult::Held;
    }
    lock = std::make_unique<FileDeviceLock>(fd);
    return DeviceLockResult::Taken;
}
