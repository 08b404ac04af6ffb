#include "image/ImageRange.h"

#include <array>
#include <cstring>

#include "bytes/Crc16.h"
#include "image/FirmwareHeader.h"

bool ReadImageRange(const FileBytesReader& read, std::uint32_t address, std::uint32_t size,
                    std::uint8_t* dest)
{
    if (size > MaxImageRange) return false;  // the tool reads a chunk or a block at most
    if (size == 0) return true;
    // Read into a buffer of our own first: a short read must not leave part
    // of a range in the caller's buffer, where it could be sent as firmware.
    std::array<std::uint8_t, MaxImageRange> buffer;
    if (!read(std::uint64_t{ImageOffset} + address, buffer.data(), size)) return false;
    std::memcpy(dest, buffer.data(), size);
    return true;
}

std::optional<std::uint16_t> ImageRangeCrc(const FileBytesReader& read, std::uint32_t address,
                                           std::uint32_t size)
{
    if (size > MaxImageRange) return std::nullopt;
    std::array<std::uint8_t, MaxImageRange> buffer;
    if (size > 0 && !read(std::uint64_t{ImageOffset} + address, buffer.data(), size)) return std::nullopt;
    return Crc16(buffer.data(), static_cast<std::int32_t>(size));
}
