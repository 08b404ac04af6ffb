#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// NOR flash as the devices have it: erasing sets a whole sector to 0xFF,
// programming can only clear bits (flash &= data), so a write over an
// unerased sector corrupts it instead of replacing it.
class NorFlash {
public:
    static constexpr std::uint32_t SectorSize = 4096;

    // `bytes` is padded with 0xFF (or cut) to `size`.
    NorFlash(std::vector<std::uint8_t> bytes, std::uint32_t size);

    // False (nothing changes) unless `address` starts a sector inside flash.
    bool EraseSector(std::uint32_t address);

    // ANDs `count` bytes in at `address`; false (nothing changes) when the
    // range does not lie inside flash.
    bool Program(std::uint32_t address, const std::uint8_t* bytes, std::size_t count);

    // CRC-16/MODBUS of a range of at most one sector; none when outside.
    std::optional<std::uint16_t> RangeCrc(std::uint32_t address, std::uint32_t size) const;

    // Replaces the whole content, padded or cut to the flash size.
    void Replace(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    bool Contains(std::uint64_t address, std::uint64_t count) const;

    std::uint32_t size_;
    std::vector<std::uint8_t> bytes_;
};
