#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/UpdateRecord.h"

// A firmware file that makes today's tool send what the recorded one sent:
// the recorded header, then the image bytes that went out in write
// commands. A block the device was never sent (the tool skipped it, or the
// update ended first) is filled so that its CRC is the recorded one: its
// comparisons and skips come out as they did. The user's image never
// leaves their machine, so this is all a record can rebuild.
std::vector<std::uint8_t> RebuildFirmwareFile(const UpdateRecord& record);

// Sets the two bytes at `block[at]` and `block[at + 1]` so that the Crc16 of
// `block` is `crc`. False when that cannot be done there.
bool ForceBlockCrc(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t crc);

// Where the rebuilt `file` does not hold to the record's own block-crc
// lines (the record contradicts itself: the bytes it shows were not the
// ones its CRCs were taken from); nothing when it does. The image CRC is
// not held to: blocks never sent are made to match their own CRCs only.
std::optional<std::string> CrcContradiction(const UpdateRecord& record, const std::vector<std::uint8_t>& file);
