#pragma once
#include <cstdint>

#include "hid/DeviceHandle.h"

class CHid;
class ImageSource;
class WindowServices;
struct FirmwareHeader;

// What the framed operations need besides the handle: the transport, the
// window services and owner for their messages, and the image bytes.
struct CommandContext {
    CHid& hid;
    WindowServices& ui;
    const void* owner;   // owner of the message boxes (the dialog)
    ImageSource& image;
    // How often one refused chunk is sent again before writeFirmware gives
    // up; 0 = without end (behind the dialog, the user dismisses each
    // message). Front ends without a person set a bound.
    std::uint32_t chunkRetryLimit = 0;
};

// The framed operations, each one SendCommand exchange per command.
bool BeginUpdate(CommandContext& ctx, DeviceHandle device);

// 1 when the erase of the block at `address` was accepted; else shows
// "eraseFlash error" and returns 0.
int eraseFlash(CommandContext& ctx, DeviceHandle device, std::uint32_t address);

// What writeFirmware ended with.
inline constexpr int WriteDone = 1;          // every chunk accepted
inline constexpr int WriteReadFailed = -1;   // a chunk could not be read from the file
inline constexpr int WriteRefused = -2;      // one chunk refused more than chunkRetryLimit times

// Writes `count` image bytes from `start` in chunks of 46, each read from
// the file just before it goes out. A refused chunk shows
// "writeFirmware error" and is read and sent again.
int writeFirmware(CommandContext& ctx, DeviceHandle device, std::uint32_t start, std::uint16_t count);

// What the block comparisons answer.
inline constexpr int CrcEqual = 1;
inline constexpr int CrcDiffers = 0;        // also after a failed exchange ("crc error" shown)
inline constexpr int CrcFileUnreadable = -1;  // the file's side could not be read

// Compares the device's CRC of a range with the file's. A failed exchange
// shows "crc error" and does not read the file. A reply with fewer than 2
// data bytes counts as differing.
int CheckBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size);
// The same operation, under the name the verify pass uses.
int VerifyBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size);

// Sends imageSize then versionWord, in file order.
bool FinishUpdate(CommandContext& ctx, DeviceHandle device, const FirmwareHeader& header);
// Length 8 with no payload bytes: crc 0xFFFF and zeros from byte 18.
bool RestartDevice(CommandContext& ctx, DeviceHandle device);
