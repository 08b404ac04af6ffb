#pragma once
#include <cstdint>
#include <string>

// A file opened read-only and "not shared": it holds an exclusive advisory
// lock (flock) for as long as it is open, and opening fails while another
// holder has the lock. Never creates a file.
class LockedFile {
public:
    explicit LockedFile(const std::string& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    std::uint64_t Length() const;

    // Reads exactly `size` bytes at `offset`; false when fewer are there.
    bool ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const;

private:
    int fd_ = -1;
};
