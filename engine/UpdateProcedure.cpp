#include "engine/UpdateProcedure.h"

#include <utility>

#include "engine/VersionTexts.h"
#include "hid/CHid.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"
#include "texts/TextTable.h"

namespace {

// 100 x address / imageSize, in single precision, truncated.
int ProgressPosition(std::uint32_t address, std::uint32_t imageSize)
{
    // Needs a nonzero imageSize, which the loops ensure by running only while address < imageSize.
    // For example, 65536 of 262144 gives 25.
    const float quotient = static_cast<float>(address) / static_cast<float>(imageSize);
    return static_cast<int>(quotient * 100.0f);
}

std::uint32_t BlockSizeAt(std::uint32_t address, std::uint32_t imageSize)
{
    // Only the last block can be short. The subtraction cannot wrap as long as address <
    // imageSize.
    return imageSize - address < BlockSize ? imageSize - address : BlockSize;
}

}  // namespace

UpdateResult UpdateProcedure::Run(const UpdateJob& job)
{
    CommandContext ctx{hid_, job.route, *this, *job.image, job.chunkRetryLimit};
    beforeResult_ = job.beforeResult;
    target_ = TargetOf(job.route, job.header.filePid());
    stageShown_ = -1;
    restartSent_ = false;
    DeviceHandle device = job.device;
    // Where it is plugged in: a device unplugged on the way, or restarted,
    // must come back there (with the same serial, where it has one).
    port_ = hid_.PortOf(device);
    serial_ = hid_.SerialOf(device);
    const std::string& port = port_;
    UpdateOutcome outcome = WriteAndRestart(ctx, job, device);
    while (outcome == UpdateOutcome::Unplugged) {
        hid_.CloseHandle(device);
        device = AwaitReplug(job, port);
        if (device == kNoDevice) {
            const std::string what = surface_.Text(CableDeviceIsDongle(target_) ? TextTheDongle : TextTheKeyboard);
            ShowResult(Format(surface_.Text(TextUnpluggedNotBack).c_str(), what.c_str(), what.c_str()));
            return {UpdateOutcome::Unplugged, 0};
        }
        // Where it stood: the blocks compared again, only what is missing written.
        outcome = WriteAndRestart(ctx, job, device);
    }
    // On the cable the restarting device itself leaves; through the dongle
    // only the keyboard does, and the dongle's link query tells when.
    if (restartSent_ && job.route == Route::Wired) AwaitLeave(device);
    hid_.CloseHandle(device);  // not used after the restart
    if (outcome != UpdateOutcome::Running) return {outcome, 0};
    return AwaitDevice(job);
}

UpdateOutcome UpdateProcedure::WriteAndRestart(CommandContext& ctx, const UpdateJob& job, DeviceHandle device)
{
    if (!BeginUpdate(ctx, device)) {
        if (hid_.DeviceGone(device)) return UpdateOutcome::Unplugged;
        ShowResult(surface_.Text(TextBeginRefused));
        return UpdateOutcome::BeginRefused;
    }
    UpdateOutcome outcome = ProgramBlocks(ctx, job, device);
    if (outcome == UpdateOutcome::Running) outcome = VerifyBlocks(ctx, job, device);
    if (outcome != UpdateOutcome::Running) return outcome;
    Stage(UpdateStage::Restarting, 100);
    if (!FinishUpdate(ctx, device, job.header.imageSize(), job.header.versionWord()))
        return hid_.DeviceGone(device) ? UpdateOutcome::Unplugged : UpdateOutcome::Running;
    // A device that leaves as it restarts may take the restart's reply with it.
    RestartDevice(ctx, device);
    restartSent_ = true;
    return UpdateOutcome::Running;
}

UpdateOutcome UpdateProcedure::ProgramBlocks(CommandContext& ctx, const UpdateJob& job, DeviceHandle device)
{
    const std::uint32_t imageSize = job.header.imageSize();
    std::uint32_t address = 0;
    int failedErases = 0;
    while (address < imageSize) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        const int position = ProgressPosition(address, imageSize);
        Stage(UpdateStage::Comparing, position);
        const CrcResult compared = CheckBlockCrc(ctx, device, address, size);
        if (compared == CrcResult::FileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address, 0);
        if (compared == CrcResult::DeviceGone) return UpdateOutcome::Unplugged;
        const EraseResult erased =
            compared == CrcResult::Equal ? EraseResult::Accepted : EraseBlock(ctx, device, address, position);
        if (erased == EraseResult::DeviceGone) return UpdateOutcome::Unplugged;
        if (compared == CrcResult::Equal) {
            address += size;
            failedErases = 0;
        } else if (erased == EraseResult::Refused) {
            // The same block is taken again, beginning with its comparison.
            if (++failedErases > EraseRetakeLimit) return ShowStop(UpdateOutcome::EraseRefused, address, 0);
        } else {
            Stage(UpdateStage::Writing, position);
            const WriteResult written = writeFirmware(ctx, device, address, static_cast<std::uint16_t>(size));
            if (written == WriteResult::DeviceGone) return UpdateOutcome::Unplugged;
            if (written == WriteResult::ReadFailed) return ShowStop(UpdateOutcome::FileReadFailed, address, 0);
            if (written == WriteResult::Refused)
                return ShowStop(UpdateOutcome::ChunkRefused, address, job.chunkRetryLimit);
            address += size;
            failedErases = 0;
        }
        surface_.ShowProgress(ProgressPosition(address, imageSize));
    }
    return UpdateOutcome::Running;
}

UpdateOutcome UpdateProcedure::VerifyBlocks(CommandContext& ctx, const UpdateJob& job, DeviceHandle device)
{
    const std::uint32_t imageSize = job.header.imageSize();
    for (std::uint32_t address = 0; address < imageSize;) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        Stage(UpdateStage::Verifying, ProgressPosition(address, imageSize));
        const CrcResult compared = VerifyBlockCrc(ctx, device, address, size);
        if (compared == CrcResult::FileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address, 0);
        if (compared == CrcResult::DeviceGone) return UpdateOutcome::Unplugged;
        if (compared != CrcResult::Equal) return ShowStop(UpdateOutcome::VerifyFailed, address, 0);
        address += size;
    }
    return UpdateOutcome::Running;
}

UpdateOutcome UpdateProcedure::ShowStop(UpdateOutcome outcome, std::uint32_t address, std::uint32_t chunkRetryLimit)
{
    const auto text = [this](int index) { return surface_.Text(index); };
    switch (outcome) {
    case UpdateOutcome::VerifyFailed: ShowResult(" crc error \n"); break;
    case UpdateOutcome::FileReadFailed: ShowResult(text(TextFileReadFailed)); break;
    case UpdateOutcome::EraseRefused: ShowResult(Format(text(TextEraseRefused).c_str(), address)); break;
    case UpdateOutcome::ChunkRefused:
        // The limit counts repeats, so a limit of 3 is shown as 4 tries.
        ShowResult(Format(text(TextChunkRefused).c_str(), address, chunkRetryLimit + 1));
        break;
    default: break;
    }
    return outcome;
}

std::uint16_t UpdateProcedure::CableProduct(const UpdateJob& job)
{
    return job.route == Route::Wireless ? DonglePid : static_cast<std::uint16_t>(job.header.filePid() & 0xFFFF);
}

// Reads that take only what is waiting fail as gone once the device has
// left; until then a look for it would find the one that is leaving.
void UpdateProcedure::AwaitLeave(DeviceHandle device)
{
    const std::uint64_t start = surface_.NowMs();
    for (;;) {
        hid_.DrainReports(device);
        if (hid_.DeviceGone(device) || surface_.NowMs() - start >= LeaveWaitLimitMs) return;
        surface_.Sleep(LeavePauseMs);
    }
}

// Says at once that the device was unplugged, then looks for it every
// 500 ms on the port it left, until it is back and answers.
DeviceHandle UpdateProcedure::AwaitReplug(const UpdateJob& job, const std::string& port)
{
    Stage(UpdateStage::Unplugged, 0);
    const std::uint64_t start = surface_.NowMs();
    while (surface_.NowMs() - start < ReplugWaitLimitMs) {
        surface_.Sleep(ReturnPauseMs);
        DeviceHandle device;
        hid_.FindDeviceAt(device, VendorId, CableProduct(job), port, serial_);
        if (device == kNoDevice) continue;
        // Listed is not answering: a device just plugged in may not answer yet.
        const bool answers = job.route == Route::Wireless ? QueryKeyboardLink(hid_, device) != 0
                                                          : AskDeviceVersion(hid_, device).has_value();
        if (answers) return device;
        hid_.CloseHandle(device);
    }
    return kNoDevice;
}

// Looks for the device every 500 ms until it answers its version again,
// then compares that with the file's and shows the result.
UpdateResult UpdateProcedure::AwaitDevice(const UpdateJob& job)
{
    // Bounded in time, not in looks: a dongle that stops answering makes each
    // look last its queries' read waits too.
    const std::uint64_t start = surface_.NowMs();
    while (surface_.NowMs() - start < ReturnWaitLimitMs) {
        surface_.Sleep(ReturnPauseMs);
        DeviceHandle device;
        // Never the first of its product: another keyboard may be attached too.
        hid_.FindDeviceAt(device, VendorId, CableProduct(job), port_, serial_);
        if (device == kNoDevice) continue;
        if (job.route == Route::Wireless && QueryKeyboardLink(hid_, device) == 0) {
            hid_.CloseHandle(device);
            continue;
        }
        // A device listed again may not answer yet: that is no version.
        const std::optional<std::uint32_t> reported =
            job.route == Route::Wireless ? AskKeyboardVersion(hid_, device) : AskDeviceVersion(hid_, device);
        hid_.CloseHandle(device);
        if (!reported) continue;
        const std::uint32_t fileWord = job.header.versionWord();
        if (*reported == fileWord)
            ShowResult(surface_.Text(TextUpdateSucceeded), MessageKind::Information);
        else
            ShowResult(Format(surface_.Text(TextUpdateFailed).c_str(), *reported, fileWord));
        return {*reported == fileWord ? UpdateOutcome::Succeeded : UpdateOutcome::VersionMismatch, *reported};
    }
    ShowResult(surface_.Text(TextDeviceNotBack));
    return {UpdateOutcome::DeviceNotBack, 0};
}

EraseResult UpdateProcedure::EraseBlock(CommandContext& ctx, DeviceHandle device, std::uint32_t address,
                                        int position)
{
    Stage(UpdateStage::Erasing, position);
    return eraseFlash(ctx, device, address);
}

void UpdateProcedure::Stage(UpdateStage stage, int percent)
{
    // percent stays at or below 100, so stages cannot collide: Writing at 37 is 2 * 1000 + 37 =
    // 2037.
    const int shown = static_cast<int>(stage) * 1000 + percent;
    if (shown == stageShown_) return;
    stageShown_ = shown;
    surface_.ShowStage(stage, percent, target_);
}

void UpdateProcedure::Show(const std::string& text) { surface_.ShowMessage(text, MessageKind::Warning); }

void UpdateProcedure::ShowResult(const std::string& text, MessageKind kind)
{
    // exchange empties the member before the call, so the callback runs at most once per job, and
    // it has returned before the box waits for the user.
    if (beforeResult_) std::exchange(beforeResult_, nullptr)();
    surface_.ShowMessage(text, kind);
}

// These use Show, not ShowResult: the update may still go on, so beforeResult must not be spent
// yet.
void UpdateProcedure::EraseRefused() { Show("eraseFlash error"); }
void UpdateProcedure::ChunkRefused() { Show("writeFirmware error"); }
void UpdateProcedure::CrcExchangeFailed() { Show("crc error"); }
