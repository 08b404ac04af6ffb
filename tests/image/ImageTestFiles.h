#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "image/FirmwareFormat.h"
#include "tests/support/TempFolder.h"

// Writes a firmware file `name` into `folder`: version 1.05 for product
// 0x7A11, an image of `imageSize` bytes where byte i is i * 7 + 3. Returns its path.
inline std::string WriteFirmwareFile(const TempFolder& folder, const std::string& name, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> image(imageSize);
    for (std::uint32_t i = 0; i < imageSize; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::vector<std::uint8_t> bytes = FirmwareFileBytes(105, 0, 0x7A11, image);
    std::ofstream(folder.Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return folder.Path(name);
}
