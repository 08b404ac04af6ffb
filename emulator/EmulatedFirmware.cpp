/*
 * Carries out framed commands for one device: Execute checks the frame, picks the handler by
 * command code and returns a status with optional data. Begin unlocks erase and write until the
 * next Restart, while finish only stores a version that Restart later puts in force. There is no
 * locking here, so callers must not run calls at the same time.
 */
#include "emulator/EmulatedFirmware.h"

#include <utility>

#include "bytes/LittleEndian.h"

namespace {

CommandOutcome Accepted(std::vector<std::uint8_t> data = {})
{
    return {EmulatedFirmware::StatusOk, std::move(data), false};
}

CommandOutcome Refused()
{
    return {EmulatedFirmware::StatusRefused, {}, false};
}

}  // namespace

EmulatedFirmware::EmulatedFirmware(NorFlash flash, std::uint32_t version,
                                   std::optional<std::uint32_t> versionAfterRestart)
    : flash_(std::move(flash)), version_(version), versionAfterRestart_(versionAfterRestart)
{
}

CommandOutcome EmulatedFirmware::Execute(const FramedCommand& command)
{
    // Only a write must carry its real payload CRC; the other commands may
    // come in the "no payload bytes" form.
    const bool isWrite = command.code == CmdWriteFirmware;
    // Stands before the switch, so the handlers can rely on a length of at most MaxPayload.
    if (command.length > MaxPayload || !PayloadCrcHolds(command, !isWrite)) return Refused();
    switch (command.code) {
    case CmdBeginUpdate:
        updateBegun_ = true;
        return Accepted();
    case CmdEraseFlash:
        return Erase(command);
    case CmdWriteFirmware:
        return Write(command);
    case CmdBlockCrc:
        return RangeCrc(command);
    case CmdFinishUpdate:
        return Finish(command);
    case CmdRestartDevice:
        // Only asks for the restart. The caller can still send the reply before it calls Restart.
        return {StatusOk, {}, true};
    default:
        return Refused();
    }
}

void EmulatedFirmware::Restart(bool commanded)
{
    updateBegun_ = false;
    // The order decides which version wins. If finish stored 0x0102 and the override is 0x0100, a
    // commanded restart reports 0x0100, but a replug reports 0x0102.
    if (pendingVersion_) version_ = *pendingVersion_;
    pendingVersion_.reset();
    if (commanded && versionAfterRestart_) version_ = *versionAfterRestart_;
    ++stats_.restarts;
}

CommandOutcome EmulatedFirmware::Erase(const FramedCommand& command)
{
    // Flash stays locked until an update has been begun since start-up.
    if (!updateBegun_ || !flash_.EraseSector(command.address)) return Refused();
    ++stats_.erases;
    return Accepted();
}

CommandOutcome EmulatedFirmware::Write(const FramedCommand& command)
{
    // Both length fields must agree and be nonzero: byteCount 46 with length 40 is refused before
    // the flash is touched.
    if (!updateBegun_ || command.length == 0 || command.byteCount != command.length) return Refused();
    if (!flash_.Program(command.address, command.payload.data(), command.payload.size()))
        return Refused();
    ++stats_.chunkWrites;
    return Accepted();
}

CommandOutcome EmulatedFirmware::RangeCrc(const FramedCommand& command) const
{
    // The payload holds two 32-bit words, bytes 0 to 3 and 4 to 7, which are passed to the flash
    // as the range.
    if (command.length < 8) return Refused();
    const auto crc = flash_.RangeCrc(GetU32(&command.payload[0]), GetU32(&command.payload[4]));
    // A range without a result is refused, so that it cannot be mistaken for a CRC of 0.
    if (!crc) return Refused();
    std::vector<std::uint8_t> data(2);
    PutU16(data.data(), *crc);
    return Accepted(std::move(data));
}

CommandOutcome EmulatedFirmware::Finish(const FramedCommand& command)
{
    if (command.length < 8) return Refused();
    // Bytes 4 to 7 carry the new version. Version() keeps giving the old one until Restart, and a
    // second finish before then replaces this value.
    pendingVersion_ = GetU32(&command.payload[4]);
    return Accepted();
}
