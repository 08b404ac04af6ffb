#include "image/FirmwareFile.h"

#include <array>
#include <algorithm>
#include <cstring>

#include "image/LockedFile.h"
#include "protocol/Crc16.h"

HeaderReadResult ReadFirmwareHeader(const std::string& path, FirmwareHeader& header,
                                    std::uint64_t* fileLength, std::string* lockFallback)
{
    LockedFile file(path);
    if (!file.IsOpen()) return HeaderReadResult::CannotOpen;
    if (lockFallback != nullptr && !file.LockFallback().empty()) *lockFallback = file.LockFallback();
    const std::uint64_t length = file.Length();
    if (fileLength != nullptr) *fileLength = length;
    FirmwareHeader read;
    if (length < FirmwareHeader::Size || !file.ReadAt(0, read.bytes.data(), FirmwareHeader::Size))
        return HeaderReadResult::TooShortForHeader;
    header = read;
    if (length < std::uint64_t{ImageOffset} + read.imageSize()) return HeaderReadResult::TooShortForImage;
    return HeaderReadResult::Ok;
}

bool ReadImageRange(const std::string& path, std::uint32_t address, std::uint32_t size,
                    std::uint8_t* dest)
{
    if (size > BlockSize) return false;  // the tool reads a chunk or a block at most
    if (size == 0) return true;
    LockedFile file(path);
    // Read into a buffer of our own first: a short read must not leave part
    // of a range in the caller's buffer, where it could be sent as firmware.
    std::array<std::uint8_t, BlockSize> buffer;
    if (!file.ReadAt(std::uint64_t{ImageOffset} + address, buffer.data(), size)) return false;
    std::memcpy(dest, buffer.data(), size);
    return true;
}

std::optional<std::uint16_t> ImageRangeCrc(const std::string& path, std::uint32_t address,
                                           std::uint32_t size)
{
    if (size > BlockSize) return std::nullopt;
    std::array<std::uint8_t, BlockSize> buffer;
    if (size > 0) {
        LockedFile file(path);
        if (!file.ReadAt(std::uint64_t{ImageOffset} + address, buffer.data(), size)) return std::nullopt;
    }
    return Crc16(buffer.data(), static_cast<std::int32_t>(size));
}
