#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "bytes/Crc16.h"
#include "protocol/ImageSource.h"

// Image bytes held in memory, for tests that care about what reaches the
// device rather than how the file is read. A range past the end is unreadable.
class MemoryImage : public ImageSource {
public:
    explicit MemoryImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override
    {
        if (!Holds(address, size)) return false;
        std::copy_n(bytes_.begin() + address, size, dest);
        return true;
    }

    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override
    {
        if (!Holds(address, size)) return std::nullopt;
        return Crc16(bytes_.data() + address, static_cast<std::int32_t>(size));
    }

private:
    bool Holds(std::uint32_t address, std::uint32_t size) const
    {
        return static_cast<std::uint64_t>(address) + size <= bytes_.size();
    }

    std::vector<std::uint8_t> bytes_;
};
