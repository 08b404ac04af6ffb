#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// A firmware file as the tool reads it: a 28-byte header (u16 version at 0,
// u16 beta at 2, u32 image size at 8, u32 product ID at 12, little-endian),
// then the image; written into `folder` (a folder of the test's own, so that
// test programs running side by side never lock each other's files, and
// removed with the file when the test ends).
inline std::filesystem::path WriteFirmwareFile(const TempFolder& folder, const std::string& name,
                                               std::uint16_t version, std::uint32_t productId,
                                               const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> header(28, 0);
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, version, 2);
    put(8, static_cast<std::uint32_t>(image.size()), 4);
    put(12, productId, 4);
    const std::filesystem::path path = folder.Path(name);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}

inline std::vector<std::uint8_t> RandomImage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}
