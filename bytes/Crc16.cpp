/*
 * Folds each byte into the CRC bit by bit, lowest bit first.
 */
#include "bytes/Crc16.h"

std::uint16_t Crc16(const std::uint8_t* bytes, std::int32_t count)
{
    static constexpr std::uint16_t table[2] = {0x0000, 0xA001};
    std::uint16_t crc = 0xFFFF;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t byte = bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The table replaces a branch: from 0xFFFF, a 0 bit selects entry 1 and gives 0x7FFF ^
            // 0xA001 = 0xDFFE.
            crc = static_cast<std::uint16_t>((crc >> 1) ^ table[(crc ^ byte) & 1]);
            byte = static_cast<std::uint8_t>(byte >> 1);
        }
    }
    return crc;
}
