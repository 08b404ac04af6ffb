#pragma once
#include <cstdint>

// CRC-16/MODBUS (reflected polynomial 0xA001, initial 0xFFFF, no final XOR).
// Guards command payloads and image ranges; the device computes the same CRC
// over its flash, so both sides must use exactly this function.
// A count of 0 or less gives 0xFFFF.
std::uint16_t Crc16(const std::uint8_t* bytes, std::int32_t count);
