/*
 * Reads the little-endian fields of a framed request and checks its payload checksum; parsing
 * itself rejects nothing.
 */
#include "emulator/FramedCommand.h"

#include <algorithm>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"

FramedCommand ParseFramedCommand(const Report& request)
{
    FramedCommand command;
    command.target = request[CommandLayout::Target];
    command.code = GetU32(&request[CommandLayout::Code]);
    command.length = GetU16(&request[CommandLayout::Length]);
    command.crc = GetU16(&request[CommandLayout::Crc]);
    command.byteCount = GetU32(&request[CommandLayout::ByteCount]);
    command.address = GetU32(&request[CommandLayout::Address]);
    // Only the view is limited: a length of 60 gives a 46-byte payload, while command.length stays
    // 60 for the firmware to judge.
    const std::size_t payloadSize = std::min<std::size_t>(command.length, MaxPayload);
    command.payload = std::span<const std::uint8_t>(&request[CommandLayout::Payload], payloadSize);
    return command;
}

bool PayloadCrcHolds(const FramedCommand& command, bool allowBlankPayload)
{
    const auto& payload = command.payload;
    if (command.crc == Crc16(payload.data(), static_cast<std::int32_t>(payload.size()))) return true;
    const bool blank = std::all_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b == 0; });
    // 0xFFFF is the CRC-16/MODBUS start value, thus the checksum of no bytes at all.
    return allowBlankPayload && blank && command.crc == 0xFFFF;
}
