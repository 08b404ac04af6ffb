#include "protocol/DeviceCommands.h"

#include <algorithm>
#include <array>

#include "image/FirmwareHeader.h"
#include "protocol/ImageSource.h"
#include "protocol/Reports.h"
#include "protocol/SendCommand.h"
#include "ui/WindowServices.h"

namespace {

void ShowError(CommandContext& ctx, const char* text)
{
    ctx.ui.MessageBox(ctx.owner, text, std::nullopt, MsgButtons::Ok);
}

}  // namespace

bool BeginUpdate(CommandContext& ctx, DeviceHandle device)
{
    return SendCommand(ctx.hid, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
}

int eraseFlash(CommandContext& ctx, DeviceHandle device, std::uint32_t address)
{
    if (SendCommand(ctx.hid, device, CmdEraseFlash, 0, 0, address, nullptr, nullptr)) return 1;
    ShowError(ctx, "eraseFlash error");
    return 0;
}

int writeFirmware(CommandContext& ctx, DeviceHandle device, std::uint32_t start, std::uint16_t count)
{
    std::uint32_t done = 0;
    std::uint32_t refusals = 0;
    while (done < count) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(ChunkSize, count - done));
        std::array<std::uint8_t, ChunkSize> chunk{};
        // No byte goes out that was not read from the file.
        if (!ctx.image.ReadImageRange(start + done, n, chunk.data())) return WriteReadFailed;
        if (SendCommand(ctx.hid, device, CmdWriteFirmware, n, n, start + done, chunk.data(), nullptr)) {
            done += n;
            refusals = 0;
            continue;
        }
        ShowError(ctx, "writeFirmware error");
        if (ctx.chunkRetryLimit != 0 && ++refusals > ctx.chunkRetryLimit) return WriteRefused;
    }
    return WriteDone;
}

int CheckBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size)
{
    std::array<std::uint8_t, 12> payload{};
    PutU32(&payload[0], address);
    PutU32(&payload[4], size);
    std::array<std::uint8_t, ReportSize> reply{};
    std::uint16_t replyLength = 0;
    if (!SendCommand(ctx.hid, device, CmdBlockCrc, 12, 0, 0, payload.data(), reply.data(),
                     reply.size(), &replyLength)) {
        ShowError(ctx, "crc error");
        return CrcDiffers;
    }
    // The file is read only now, after the device has answered.
    const std::optional<std::uint16_t> fileCrc = ctx.image.ImageRangeCrc(address, size);
    if (!fileCrc) return CrcFileUnreadable;
    if (replyLength < 2) return CrcDiffers;  // no CRC in the reply: never skip the block
    return GetU16(reply.data()) == *fileCrc ? CrcEqual : CrcDiffers;
}

int VerifyBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size)
{
    return CheckBlockCrc(ctx, device, address, size);
}

bool FinishUpdate(CommandContext& ctx, DeviceHandle device, const FirmwareHeader& header)
{
    std::array<std::uint8_t, 8> payload{};
    std::copy_n(&header.bytes[8], 4, &payload[0]);  // imageSize, as in the file
    std::copy_n(&header.bytes[0], 4, &payload[4]);  // versionWord, as in the file
    return SendCommand(ctx.hid, device, CmdFinishUpdate, 8, 8, 0, payload.data(), nullptr);
}

bool RestartDevice(CommandContext& ctx, DeviceHandle device)
{
    return SendCommand(ctx.hid, device, CmdRestartDevice, 8, 8, 0, nullptr, nullptr);
}
