#pragma once
#include <cstdint>
#include <string>

// A regular file opened read-only and "not shared": it holds an exclusive
// advisory lock (flock) for as long as it is open, and opening fails while
// another holder has the lock, or while another holds an fcntl write lock
// (a record lock or an open file description lock) on any part of it. Never creates a file, and never waits on a
// special file: a FIFO, a device or a folder is refused at once.
// Where the filesystem cannot lock exclusively (NFS refuses an exclusive lock
// on a descriptor opened for reading; some filesystems cannot lock at all),
// the file is held under a shared lock, or none, and LockFallback says so.
class LockedFile {
public:
    explicit LockedFile(const std::string& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Why it was not opened: another program holds the file (its lock on
    // Linux, a sharing violation on Windows), a moment's matter as a rule;
    // and the reason in words, for the user.
    bool HeldByAnother() const { return heldByAnother_; }
    const std::string& OpenError() const { return openError_; }

    // Empty when the file is open under the exclusive lock, or was not
    // opened; otherwise one line for the debug output that says how the file
    // is held instead, and why.
    const std::string& LockFallback() const { return lockFallback_; }

    std::uint64_t Length() const;

    // Reads exactly `size` bytes at `offset`; false when fewer are there.
    bool ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const;

private:
    int fd_ = -1;
    std::string lockFallback_;
    bool heldByAnother_ = false;
    std::string openError_;
};
