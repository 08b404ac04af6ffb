#pragma once
#include <cstdint>
#include <optional>

// Where the device commands take image bytes from: the chosen firmware
// image, range by range, at the moment a command needs it.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    // Copies `size` image bytes from `address`; false when they cannot be read.
    virtual bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) = 0;
    // Crc16 of the range; nothing when it cannot be read.
    virtual std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) = 0;
};
