/*
 * Models flash contents in a byte vector that Replace keeps at exactly size_ bytes. Erase, program
 * and checksum each test their range before touching it, so a refused call changes nothing.
 */
#include "emulator/NorFlash.h"

#include <algorithm>
#include <utility>

#include "bytes/Crc16.h"

NorFlash::NorFlash(std::vector<std::uint8_t> bytes, std::uint32_t size) : size_(size)
{
    Replace(std::move(bytes));
}

bool NorFlash::EraseSector(std::uint32_t address)
{
    if (address % SectorSize != 0 || !Contains(address, SectorSize)) return false;
    std::fill_n(bytes_.begin() + address, SectorSize, std::uint8_t{0xFF});
    return true;
}

bool NorFlash::Program(std::uint32_t address, const std::uint8_t* bytes, std::size_t count)
{
    if (!Contains(address, count)) return false;
    // Programming 0xF0 and then 0x0F over an erased byte leaves 0x00, not 0x0F.
    for (std::size_t i = 0; i < count; ++i) bytes_[address + i] &= bytes[i];
    return true;
}

std::optional<std::uint16_t> NorFlash::RangeCrc(std::uint32_t address, std::uint32_t size) const
{
    if (size > SectorSize || !Contains(address, size)) return std::nullopt;
    return Crc16(bytes_.data() + address, static_cast<std::int32_t>(size));
}

void NorFlash::Replace(std::vector<std::uint8_t> bytes)
{
    bytes_ = std::move(bytes);
    bytes_.resize(size_, 0xFF);
}

bool NorFlash::Contains(std::uint64_t address, std::uint64_t count) const
{
    // Subtracting only after the address test avoids wrap-around. In 0x40000 bytes, address
    // 0x3F000 with count 0x1000 just fits.
    return address <= size_ && count <= size_ - address;
}
