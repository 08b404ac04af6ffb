#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/FirmwareHeader.h"

// The firmware file's format, from and to bytes, without any file I/O:
// a 28-byte header (version u16 at 0, beta u16 at 2, four zero bytes,
// image size u32 at 8, product ID u32 at 12, twelve zero bytes; all
// little-endian), then the image.

// The header at the start of `fileStart` (the file's first bytes, or all of
// them); nothing when there are fewer than FirmwareHeader::Size.
std::optional<FirmwareHeader> ParseFirmwareHeader(std::span<const std::uint8_t> fileStart);

// Whether a file of `fileLength` bytes holds the whole image `header` announces.
bool HoldsWholeImage(const FirmwareHeader& header, std::uint64_t fileLength);

// The header for an image of `imageSize` bytes: the fields as given, every
// other byte zero.
std::array<std::uint8_t, FirmwareHeader::Size> FirmwareHeaderBytes(std::uint16_t version, std::uint16_t beta,
                                                                   std::uint32_t imageSize, std::uint32_t pid);

// A whole firmware file: the header announcing `image`, then `image`.
// `image` holds at most 0xFFFFFFFF - FirmwareHeader::Size bytes (the caller checks).
std::vector<std::uint8_t> FirmwareFileBytes(std::uint16_t version, std::uint16_t beta, std::uint32_t pid,
                                            std::span<const std::uint8_t> image);
