#include "engine/MemoryImageSource.h"

#include <cstring>

#include "image/FirmwareHeader.h"
#include "image/ImageRange.h"

// The range rules (the largest range, a short range leaving `dest` alone)
// are image/ImageRange's, the same as for a file; only the bytes come from here.
bool MemoryImageSource::ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const
{
    if (offset < ImageOffset) return false;
    const std::uint64_t at = offset - ImageOffset;
    if (at > image_.size() || image_.size() - at < size) return false;
    std::memcpy(dest, image_.data() + at, size);
    return true;
}

bool MemoryImageSource::ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest)
{
    return ::ReadImageRange([this](std::uint64_t offset, std::uint8_t* to, std::uint32_t n) { return ReadAt(offset, to, n); },
                            address, size, dest);
}

std::optional<std::uint16_t> MemoryImageSource::ImageRangeCrc(std::uint32_t address, std::uint32_t size)
{
    return ::ImageRangeCrc([this](std::uint64_t offset, std::uint8_t* to, std::uint32_t n) { return ReadAt(offset, to, n); },
                           address, size);
}
