#include "protocol/DeviceCommands.h"

#include <algorithm>
#include <array>

#include "bytes/LittleEndian.h"
#include "hid/CHid.h"
#include "protocol/CommandReporter.h"
#include "protocol/ImageSource.h"
#include "protocol/Reports.h"

namespace {

// One framed exchange on the route of this moment.
bool Exchange(CommandContext& ctx, DeviceHandle device, std::uint32_t code, std::uint16_t length,
              std::uint32_t byteCount, std::uint32_t address, const std::uint8_t* payload,
              std::uint8_t* replyData = nullptr, std::size_t replyCapacity = ReportSize,
              std::uint16_t* replyLength = nullptr)
{
    return SendCommand(ctx.hid, ctx.route, device, code, length, byteCount, address, payload, replyData,
                       replyCapacity, replyLength);
}

}  // namespace

bool BeginUpdate(CommandContext& ctx, DeviceHandle device)
{
    return Exchange(ctx, device, CmdBeginUpdate, 0, 0, 0, nullptr);
}

EraseResult eraseFlash(CommandContext& ctx, DeviceHandle device, std::uint32_t address)
{
    if (Exchange(ctx, device, CmdEraseFlash, 0, 0, address, nullptr)) return EraseResult::Accepted;
    if (ctx.hid.DeviceGone(device)) return EraseResult::DeviceGone;  // a pulled cable is not a refusal
    ctx.reporter.EraseRefused();
    return EraseResult::Refused;
}

WriteResult writeFirmware(CommandContext& ctx, DeviceHandle device, std::uint32_t start, std::uint16_t count)
{
    std::uint32_t done = 0;
    std::uint32_t refusals = 0;
    while (done < count) {
        const auto n = static_cast<std::uint16_t>(std::min<std::uint32_t>(ChunkSize, count - done));
        std::array<std::uint8_t, ChunkSize> chunk{};
        // No byte goes out that was not read from the file.
        if (!ctx.image.ReadImageRange(start + done, n, chunk.data())) return WriteResult::ReadFailed;
        if (Exchange(ctx, device, CmdWriteFirmware, n, n, start + done, chunk.data())) {
            done += n;
            refusals = 0;
            continue;
        }
        if (ctx.hid.DeviceGone(device)) return WriteResult::DeviceGone;
        ctx.reporter.ChunkRefused();
        if (ctx.chunkRetryLimit != 0 && ++refusals > ctx.chunkRetryLimit) return WriteResult::Refused;
    }
    return WriteResult::Done;
}

CrcResult CheckBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size)
{
    std::array<std::uint8_t, 12> payload{};
    PutU32(&payload[0], address);
    PutU32(&payload[4], size);
    std::array<std::uint8_t, ReportSize> reply{};
    std::uint16_t replyLength = 0;
    if (!Exchange(ctx, device, CmdBlockCrc, 12, 0, 0, payload.data(), reply.data(), reply.size(), &replyLength)) {
        if (ctx.hid.DeviceGone(device)) return CrcResult::DeviceGone;
        ctx.reporter.CrcExchangeFailed();
        return CrcResult::Differs;
    }
    // The file is read only now, after the device has answered.
    const std::optional<std::uint16_t> fileCrc = ctx.image.ImageRangeCrc(address, size);
    if (!fileCrc) return CrcResult::FileUnreadable;
    if (replyLength < 2) return CrcResult::Differs;  // no CRC in the reply: never skip the block
    return GetU16(reply.data()) == *fileCrc ? CrcResult::Equal : CrcResult::Differs;
}

CrcResult VerifyBlockCrc(CommandContext& ctx, DeviceHandle device, std::uint32_t address, std::uint32_t size)
{
    return CheckBlockCrc(ctx, device, address, size);
}

bool FinishUpdate(CommandContext& ctx, DeviceHandle device, std::uint32_t imageSize, std::uint32_t versionWord)
{
    std::array<std::uint8_t, 8> payload{};
    PutU32(&payload[0], imageSize);
    PutU32(&payload[4], versionWord);
    return Exchange(ctx, device, CmdFinishUpdate, 8, 8, 0, payload.data());
}

bool RestartDevice(CommandContext& ctx, DeviceHandle device)
{
    return Exchange(ctx, device, CmdRestartDevice, 8, 8, 0, nullptr);
}
