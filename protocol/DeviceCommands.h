#pragma once
#include <cstdint>
#include <functional>

#include "hid/DeviceHandle.h"
#include "protocol/SendCommand.h"

class CHid;
class CommandReporter;
class ImageSource;

// What the framed operations need besides the handle.
struct CommandContext {
    CHid& hid;
    // The way every exchange of the update goes: one value, chosen when
    // the user confirmed.
    Route route;
    CommandReporter& reporter;
    ImageSource& image;
    // How often one refused chunk is sent again before writeFirmware gives
    // up; 0 = without end (behind the dialog, the user dismisses each
    // message). Front ends without a person set a bound.
    std::uint32_t chunkRetryLimit = 0;
};

// The framed operations, each one SendCommand exchange per command.
bool BeginUpdate(CommandContext& ctx, DeviceHandle device);

enum class EraseResult {
    Accepted,
    Refused,
    DeviceGone,  // the device left the bus; nothing is reported
};
// Erases the block at `address`; a refusal is reported (EraseRefused).
EraseResult eraseFlash(CommandContext& ctx, DeviceHandle device, std::uint32_t address);

enum class WriteResult {
    Done,        // every chunk accepted
    ReadFailed,  // a chunk could not be read from the file; nothing of it was sent
    Refused,     // one chunk refused more than chunkRetryLimit times
    DeviceGone,  // the device left the bus; the chunk is not sent again
};
// Writes `count` image bytes from `start` in chunks of 46, each read from
// the file just before it goes out. A refused chunk is reported
// (ChunkRefused) and read and sent again.
WriteResult writeFirmware(CommandContext& ctx, DeviceHandle device, std::uint32_t start, std::uint16_t count);

enum class CrcResult {
    Equal,
    Differs,         // also after a failed exchange, which is reported (CrcExchangeFailed)
    FileUnreadable,  // the file's side could not be read
    DeviceGone,      // the device left the bus; nothing is reported
};
// Compares the device's CRC of a range with the file's. A failed exchange
// does not read the file. A reply with fewer than 2 data bytes differs.
CrcResult CheckBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size);
// The same operation, under the name the verify pass uses.
CrcResult VerifyBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size);

// Sends the image size, then the version word (the firmware header's bytes
// 8 to 11 and 0 to 3, little-endian as in the file).
bool FinishUpdate(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize, std::uint32_t versionWord);
// Length 8 with no payload bytes: crc 0xFFFF and zeros from byte 18.
bool RestartDevice(CommandContext& ctx, DeviceHandle device);
