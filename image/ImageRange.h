#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// Ranges of image bytes, read from wherever the firmware file's bytes are
// (the file on disk, or memory), without knowing which.

// The most image bytes one range read takes: one erase block (4096 bytes,
// the wire's BlockSize), since the update reads a chunk or a block at
// most. Kept here so that the file format does not depend on the wire layer.
inline constexpr std::uint32_t MaxImageRange = 4096;

// Reads exactly `size` bytes at file offset `offset` into `dest`; false when
// fewer are there (or they cannot be read).
using FileBytesReader = std::function<bool(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size)>;

// Copies `size` (at most MaxImageRange) image bytes from image address
// `address` into `dest`. False, with `dest` untouched, when the range is
// larger or `read` cannot give it whole. `read` is not called for size 0.
bool ReadImageRange(const FileBytesReader& read, std::uint32_t address, std::uint32_t size,
                    std::uint8_t* dest);

// Crc16 of `size` (at most MaxImageRange) image bytes from `address`;
// nothing when the range cannot be read whole. `read` is not called for size 0.
std::optional<std::uint16_t> ImageRangeCrc(const FileBytesReader& read, std::uint32_t address,
                                           std::uint32_t size);
