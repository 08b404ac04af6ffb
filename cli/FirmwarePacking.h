#pragma once
#include <cstdint>
#include <vector>

#include "image/FirmwareHeader.h"

// The header of a firmware file for an image of `imageSize` bytes:
// version (hundredths) at 0, beta at 2, image size at 8, product ID at 12,
// every other byte zero; little-endian.
FirmwareHeader PackedHeader(std::uint16_t version, std::uint16_t beta, std::uint32_t productId,
                            std::uint32_t imageSize);
