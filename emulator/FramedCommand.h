#pragma once
#include <cstdint>
#include <span>

#include "protocol/Reports.h"

// The fields of a framed request, as the device firmware reads them.
struct FramedCommand {
    std::uint8_t target = 0;
    std::uint32_t code = 0;
    std::uint16_t length = 0;
    std::uint16_t crc = 0;
    std::uint32_t byteCount = 0;
    std::uint32_t address = 0;
    std::span<const std::uint8_t> payload;  // `length` bytes (at most 46) inside the request
};

// The view points into `request`, which must outlive it.
FramedCommand ParseFramedCommand(const Report& request);

// True when `crc` is the CRC-16 of the payload. With allowBlankPayload, the
// form an updater sends when it gives no payload bytes also holds: crc 0xFFFF
// over an all-zero payload area, whatever `length` says (restart sends 8).
bool PayloadCrcHolds(const FramedCommand& command, bool allowBlankPayload);
