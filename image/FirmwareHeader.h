#pragma once
#include <array>
#include <cstdint>

#include "bytes/LittleEndian.h"

// The 28 bytes at the start of a firmware file. Kept as raw bytes, so that
// FinishUpdate can send them in file order; the fields are read from them.
// image/FirmwareFormat.h parses and writes them.
struct FirmwareHeader {
    static constexpr std::uint32_t Size = 28;
    std::array<std::uint8_t, Size> bytes{};

    std::uint16_t version() const { return GetU16(&bytes[0]); }    // hundredths: 105 = 1.05
    std::uint16_t beta() const { return GetU16(&bytes[2]); }       // 0 = a release
    std::uint32_t versionWord() const { return GetU32(&bytes[0]); }  // version | beta << 16
    std::uint32_t imageSize() const { return GetU32(&bytes[8]); }
    std::uint32_t filePid() const { return GetU32(&bytes[12]); }   // product ID in the low 16 bits
};

// Image address a lies at file offset ImageOffset + a.
inline constexpr std::uint32_t ImageOffset = FirmwareHeader::Size;
