#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/Reports.h"

// Where each field of the three short queries and their replies sits (byte
// offsets include the report ID). The one description of these reports:
// the host writes the requests and reads the replies by it (Queries.cpp),
// the emulator reads the requests and writes the replies by it. Bytes not
// named here are 0.

// The version of the device on the cable: 81 05 00 21 01, answered with
// 02 22 <version>.
namespace DeviceVersionQueryLayout {
namespace Request {
inline constexpr std::size_t ReportId = 0;  // CommandReportId
inline constexpr std::size_t Target = 1;    // TargetWired
inline constexpr std::size_t Zero = 2;      // 0, where a framed command's code begins
inline constexpr std::size_t Tag = 3;       // QueryDeviceVersionTag
inline constexpr std::size_t One = 4;       // 1
}  // namespace Request
namespace Reply {
inline constexpr std::size_t ReportId = 0;  // ReplyReportId
inline constexpr std::size_t Tag = 1;       // QueryDeviceVersionReplyTag
inline constexpr std::size_t Version = 2;   // u32, versionWord form
}  // namespace Reply
}  // namespace DeviceVersionQueryLayout

// The dongle's two queries about its keyboard: 81 04 <query code, u32>,
// answered with 02 04 03 <query code's low byte> and the result further on.
namespace KeyboardQueryLayout {
namespace Request {
inline constexpr std::size_t ReportId = 0;  // CommandReportId
inline constexpr std::size_t Target = 1;    // TargetKeyboardQuery
inline constexpr std::size_t Code = 2;      // u32: QueryKeyboardVersionCode or QueryKeyboardLinkCode
}  // namespace Request
namespace Reply {
inline constexpr std::size_t ReportId = 0;  // ReplyReportId
inline constexpr std::size_t Target = 1;    // TargetKeyboardQuery
inline constexpr std::size_t Kind = 2;      // KeyboardQueryReplyKind
inline constexpr std::size_t Code = 3;      // u8: the query code's low byte
inline constexpr std::size_t Linked = 10;   // u8, link query: nonzero while linked
inline constexpr std::size_t Version = 11;  // u32, version query: versionWord form
}  // namespace Reply
inline constexpr std::uint8_t KeyboardQueryReplyKind = 3;
}  // namespace KeyboardQueryLayout
