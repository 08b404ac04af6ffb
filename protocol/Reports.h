#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Every exchange is one 64-byte report out and one 64-byte report back.
inline constexpr std::size_t ReportSize = 64;
using Report = std::array<std::uint8_t, ReportSize>;

inline constexpr std::uint8_t CommandReportId = 0x81;  // byte 0 of every report sent
inline constexpr std::uint8_t ReplyReportId = 2;       // byte 0 of every report accepted

// targetByte (byte 1 of a sent report): who the report is for.
inline constexpr std::uint8_t TargetWired = 5;     // the device on the USB cable
inline constexpr std::uint8_t TargetWireless = 6;  // the keyboard, through the dongle
inline constexpr std::uint8_t TargetKeyboardQuery = 4;  // the dongle, about its keyboard

// Framed CommandReport layout (offsets include the report ID).
namespace CommandLayout {
inline constexpr std::size_t ReportId = 0;
inline constexpr std::size_t Target = 1;
inline constexpr std::size_t Code = 2;       // u32
inline constexpr std::size_t Length = 6;     // u16
inline constexpr std::size_t Crc = 8;        // u16
inline constexpr std::size_t ByteCount = 10; // u32
inline constexpr std::size_t Address = 14;   // u32
inline constexpr std::size_t Payload = 18;   // up to 46 bytes
}  // namespace CommandLayout

// Framed ReplyReport layout.
namespace ReplyLayout {
inline constexpr std::size_t ReportId = 0;
inline constexpr std::size_t Target = 1;  // the request's target byte, as the device sends it back
inline constexpr std::size_t Status = 2;  // u16, 0 = accepted
inline constexpr std::size_t Code = 4;    // u16, low 16 bits of the command's code
inline constexpr std::size_t Length = 6;  // u16, data bytes at Data
inline constexpr std::size_t Data = 18;
}  // namespace ReplyLayout

inline constexpr std::size_t MaxPayload = ReportSize - CommandLayout::Payload;  // 46
inline constexpr std::size_t ChunkSize = 46;   // image bytes one write command carries
inline constexpr std::uint32_t BlockSize = 4096;  // unit of erase and comparison

// Command codes.
inline constexpr std::uint32_t CmdBeginUpdate = 0xC1;
inline constexpr std::uint32_t CmdEraseFlash = 4;
inline constexpr std::uint32_t CmdWriteFirmware = 3;
inline constexpr std::uint32_t CmdBlockCrc = 0xC3;
inline constexpr std::uint32_t CmdFinishUpdate = 0xC4;
inline constexpr std::uint32_t CmdRestartDevice = 7;

// Query request and reply markers (QueryLayout.h says where they sit).
inline constexpr std::uint8_t QueryDeviceVersionTag = 0x21;
inline constexpr std::uint8_t QueryDeviceVersionReplyTag = 0x22;
inline constexpr std::uint32_t QueryKeyboardVersionCode = 10;
inline constexpr std::uint32_t QueryKeyboardLinkCode = 11;
