#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "protocol/ImageSource.h"

// An image for the device commands without a file: the byte at address A is
// A % 251, every CRC asked for is `crc`, and every request is counted. With
// `readable` false it fails as a file that went away does.
class FakeImageSource : public ImageSource {
public:
    std::uint16_t crc = 0x1234;
    bool readable = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;  // (address, size) of every range asked for
    int crcReads = 0;

    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override
    {
        reads.emplace_back(address, size);
        if (!readable) return false;
        for (std::uint32_t i = 0; i < size; ++i) dest[i] = static_cast<std::uint8_t>((address + i) % 251);
        return true;
    }
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t, std::uint32_t) override
    {
        ++crcReads;
        if (!readable) return std::nullopt;
        return crc;
    }
};
