#pragma once
#include <cstddef>
#include <cstdint>

#include "hid/DeviceHandle.h"
#include "protocol/Reports.h"
#include "protocol/Route.h"

class CHid;


// Builds the framed command report: the route's target byte, the fields as given, Crc16 over `length` payload bytes when
// `payload` is given (0xFFFF when not), every other byte 0. `length` is
// carried unchanged; at most MaxPayload payload bytes are copied.
Report BuildCommandReport(Route route, std::uint32_t code, std::uint16_t length, std::uint32_t byteCount,
                          std::uint32_t address, const std::uint8_t* payload);

// True when `reply` accepts the command `code`: report ID 2, status 0 and the
// low 16 bits of the code echoed.
bool IsAcceptedReply(const Report& reply, std::uint32_t code);

// One framed command exchange, at most 3 attempts with no pause between
// them. Before each write the reports already waiting on the handle are
// dropped. When an attempt got no answer of its own (none in time, or
// another command's reply), the exchange ends, accepted or not, only after
// the handle has been quiet for one whole read wait, dropping what comes:
// so a reply the device still owes is never taken for a later exchange's
// answer. A reply later than that counts as lost. On acceptance the reply's data (at most 46 bytes, and at most
// `replyCapacity`) is copied into `replyData` when given, its announced
// length into `replyLength` when given, and true is returned.
// kNoDevice: false at once, nothing sent.
bool SendCommand(CHid& hid, Route route, DeviceHandle device, std::uint32_t code, std::uint16_t length,
                 std::uint32_t byteCount, std::uint32_t address, const std::uint8_t* payload,
                 std::uint8_t* replyData, std::size_t replyCapacity = ReportSize,
                 std::uint16_t* replyLength = nullptr);

inline constexpr int SendCommandAttempts = 3;
