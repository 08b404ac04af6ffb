#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/ImageSource.h"

// Image bytes from a copy in memory: the firmware file as it was read, once,
// before the update began. Whatever happens to the file afterwards, the
// update programs and verifies this copy.
class MemoryImageSource : public ImageSource {
public:
    explicit MemoryImageSource(std::vector<std::uint8_t> image) : image_(std::move(image)) {}
    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override;
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override;

private:
    bool ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const;

    const std::vector<std::uint8_t> image_;
};
