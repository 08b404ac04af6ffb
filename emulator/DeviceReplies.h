#pragma once
#include <cstdint>
#include <span>

#include "protocol/Reports.h"

// Input reports as the devices send them.

// Framed reply: status 0 accepted, nonzero refused; `code` is the low 16
// bits of the command's code; `data` (at most 46 bytes) follows at byte 18.
Report FramedReply(std::uint8_t target, std::uint16_t status, std::uint16_t code,
                   std::span<const std::uint8_t> data = {});

Report DeviceVersionReply(std::uint32_t version);
Report KeyboardVersionReply(std::uint32_t version);
Report KeyboardLinkReply(bool linked);
