#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

// Writes a firmware file `name` into `folder`: version 1.05 for product
// 0x7A11, an image of `imageSize` bytes where byte i is i * 7 + 3. Returns its path.
inline std::string WriteFirmwareFile(const TempFolder& folder, const std::string& name, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> bytes(28 + imageSize, 0);
    bytes[0] = 105, bytes[12] = 0x11, bytes[13] = 0x7A;
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(imageSize >> (8 * i));
    for (std::uint32_t i = 0; i < imageSize; ++i) bytes[28 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::ofstream(folder.Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.Path(name);
}
