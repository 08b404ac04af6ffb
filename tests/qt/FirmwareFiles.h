#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/FirmwareFormat.h"
#include "tests/support/TempFolder.h"

// A firmware file as the tool reads it (release `version` for `productId`,
// then the image); written into `folder` (a folder of the test's own, so that
// test programs running side by side never lock each other's files, and
// removed with the file when the test ends).
inline std::filesystem::path WriteFirmwareFile(const TempFolder& folder, const std::string& name,
                                               std::uint16_t version, std::uint32_t productId,
                                               const std::vector<std::uint8_t>& image)
{
    const std::vector<std::uint8_t> bytes = FirmwareFileBytes(version, 0, productId, image);
    const std::filesystem::path path = folder.Path(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::vector<std::uint8_t> RandomImage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}
