#pragma once
#include <cstdint>

// Little-endian field access, for the reports on the wire and the firmware
// file's header alike: both store every multi-byte field low byte first.

// Writes `value` at `at[0..1]`, low byte first.
inline void PutU16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes `value` at `at[0..3]`, low byte first.
inline void PutU32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The 16-bit value stored low byte first at `at[0..1]`.
inline std::uint16_t GetU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The 32-bit value stored low byte first at `at[0..3]`.
inline std::uint32_t GetU32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
