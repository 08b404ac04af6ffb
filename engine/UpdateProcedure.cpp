/*
 * Drives one update from opening it on the device to reading the version it runs afterwards. Run
 * calls the steps in order; a step returns UpdateOutcome::Running to let the next go ahead, and
 * another value ends the update once its box has been shown. Programming compares before it
 * writes, a second pass checks the whole image, and AwaitDevice gives the verdict by version.
 * Boxes that end the update go through ShowResult, which first fires the job's beforeResult.
 */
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
    // No stage and percent encode to -1, so the first Stage call of each run reaches the surface.
    stageShown_ = -1;
    UpdateOutcome outcome = UpdateOutcome::Running;
    if (!BeginUpdate(ctx, job.device)) {
        ShowResult(surface_.Text(TextBeginRefused));
        outcome = UpdateOutcome::BeginRefused;
    }
    if (outcome == UpdateOutcome::Running) outcome = ProgramBlocks(ctx, job);
    if (outcome == UpdateOutcome::Running) outcome = VerifyBlocks(ctx, job);
    if (outcome == UpdateOutcome::Running) Stage(UpdateStage::Restarting, 100);
    // The restart is sent only if FinishUpdate returns true. Otherwise the outcome still stays
    // Running, and AwaitDevice judges the update by the version it finds.
    if (outcome == UpdateOutcome::Running &&
        FinishUpdate(ctx, job.device, job.header.imageSize(), job.header.versionWord()))
        RestartDevice(ctx, job.device);
    hid_.CloseHandle(job.device);  // not used after the restart
    if (outcome != UpdateOutcome::Running) return {outcome, 0};
    return AwaitDevice(job);
}

UpdateOutcome UpdateProcedure::ProgramBlocks(CommandContext& ctx, const UpdateJob& job)
{
    const std::uint32_t imageSize = job.header.imageSize();
    std::uint32_t address = 0;
    // Counts refusals in a row for one block: with a limit of 3, the fourth refusal stops the
    // update.
    int failedErases = 0;
    while (address < imageSize) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        const int position = ProgressPosition(address, imageSize);
        Stage(UpdateStage::Comparing, position);
        // A block that already matches is neither erased nor written, so repeating a broken-off
        // update writes only what still differs.
        const CrcResult compared = CheckBlockCrc(ctx, job.device, address, size);
        if (compared == CrcResult::FileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address, 0);
        if (compared == CrcResult::Equal) {
            address += size;
            failedErases = 0;
        } else if (EraseBlock(ctx, job.device, address, position) == EraseResult::Refused) {
            // The same block is taken again, beginning with its comparison.
            if (++failedErases > EraseRetakeLimit) return ShowStop(UpdateOutcome::EraseRefused, address, 0);
        } else {
            Stage(UpdateStage::Writing, position);
            const WriteResult written = writeFirmware(ctx, job.device, address, static_cast<std::uint16_t>(size));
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

UpdateOutcome UpdateProcedure::VerifyBlocks(CommandContext& ctx, const UpdateJob& job)
{
    const std::uint32_t imageSize = job.header.imageSize();
    for (std::uint32_t address = 0; address < imageSize;) {
        const std::uint32_t size = BlockSizeAt(address, imageSize);
        Stage(UpdateStage::Verifying, ProgressPosition(address, imageSize));
        const CrcResult compared = VerifyBlockCrc(ctx, job.device, address, size);
        if (compared == CrcResult::FileUnreadable) return ShowStop(UpdateOutcome::FileReadFailed, address, 0);
        // Every result but Equal stops the pass at once; no block is programmed again from here.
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

// Looks for the device every 500 ms until it answers again, then compares
// its version with the file's and shows the result.
UpdateResult UpdateProcedure::AwaitDevice(const UpdateJob& job)
{
    // On the wireless route the dongle is the device to find; the keyboard is then asked through
    // it.
    const std::uint16_t product =
        job.route == Route::Wireless ? DonglePid : static_cast<std::uint16_t>(job.header.filePid() & 0xFFFF);
    // Bounded in time, not in looks: a dongle that stops answering makes each
    // look last its queries' read waits too.
    const std::uint64_t start = surface_.NowMs();
    while (surface_.NowMs() - start < ReturnWaitLimitMs) {
        // Pausing before the look keeps the first one off a device that has only just been told to
        // restart.
        surface_.Sleep(ReturnPauseMs);
        DeviceHandle device;
        hid_.FindDevice(device, VendorId, product);
        if (device == kNoDevice) continue;
        // A link answer of 0 means the keyboard is not back yet. The handle is closed because the
        // next round opens its own.
        if (job.route == Route::Wireless && QueryKeyboardLink(hid_, device) == 0) {
            hid_.CloseHandle(device);
            continue;
        }
        const std::uint32_t reported =
            job.route == Route::Wireless ? QueryKeyboardVersion(hid_, device) : QueryDeviceVersion(hid_, device);
        hid_.CloseHandle(device);
        const std::uint32_t fileWord = job.header.versionWord();
        if (reported == fileWord)
            ShowResult(surface_.Text(TextUpdateSucceeded), MessageKind::Information);
        else
            ShowResult(Format(surface_.Text(TextUpdateFailed).c_str(), reported, fileWord));
        return {reported == fileWord ? UpdateOutcome::Succeeded : UpdateOutcome::VersionMismatch, reported};
    }
    ShowResult(surface_.Text(TextDeviceNotBack));
    return {UpdateOutcome::DeviceNotBack, 0};
}

EraseResult UpdateProcedure::EraseBlock(CommandContext& ctx, DeviceHandle device, std::uint32_t address, int position)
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
