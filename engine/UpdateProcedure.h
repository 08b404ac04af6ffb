#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "engine/UpdateOutcome.h"
#include "engine/UpdateSurface.h"
#include "hid/DeviceHandle.h"
#include "image/FirmwareHeader.h"
#include "protocol/CommandReporter.h"
#include "protocol/DeviceCommands.h"

class CHid;
class ImageSource;

// Everything one update works on, handed over when the worker starts.
struct UpdateJob {
    DeviceHandle device = kNoDevice;  // the update handle, closed after the restart
    FirmwareHeader header;            // the worker's own copy
    Route route = Route::Wired;       // wireless: the keyboard through the dongle, which it waits for
    ImageSource* image = nullptr;     // the image as read when the file was chosen
    std::uint32_t chunkRetryLimit = 0;  // 0: a refused chunk goes out again without end
    // Called once, just before the box that tells how the update ended: what
    // is held for the update's sake (the sleep hold) is let go before a box
    // waits for the user.
    std::function<void()> beforeResult;
};

// How an update ended, and the version the device reported after it (0
// when it did not answer or was not asked).
struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::Running;
    std::uint32_t reportedVersion = 0;
};

// The update itself, on the worker thread: opens the update on the device,
// programs the blocks that differ, verifies every block, finishes, restarts,
// waits for the device to come back and shows whether it runs the file's
// version, all of it on `surface`. Handing the dialog back to the user is
// the caller's.
class UpdateProcedure : private CommandReporter {
public:
    static constexpr int EraseRetakeLimit = 3;  // a failing block is taken again at most 3 times
    static constexpr std::uint64_t ReturnWaitLimitMs = 60'000;  // then the device is given up
    static constexpr std::uint32_t ReturnPauseMs = 500;

    UpdateProcedure(CHid& hid, UpdateSurface& surface) : hid_(hid), surface_(surface) {}

    // Runs the whole update of `job`; `job.device` must be open.
    UpdateResult Run(const UpdateJob& job);

private:
    UpdateOutcome ProgramBlocks(CommandContext& ctx, const UpdateJob& job);
    UpdateOutcome VerifyBlocks(CommandContext& ctx, const UpdateJob& job);
    UpdateResult AwaitDevice(const UpdateJob& job);
    UpdateOutcome ShowStop(UpdateOutcome outcome, std::uint32_t address, std::uint32_t chunkRetryLimit);
    void Show(const std::string& text);
    EraseResult EraseBlock(CommandContext& ctx, DeviceHandle device, std::uint32_t address, int position);
    // The stage on the surface, once for each change.
    void Stage(UpdateStage stage, int percent);
    // Shows the box that ends the update, after the job's beforeResult.
    void ShowResult(const std::string& text, MessageKind kind = MessageKind::Warning);

    // What the framed operations report, as message boxes.
    void EraseRefused() override;
    void ChunkRefused() override;
    void CrcExchangeFailed() override;

    CHid& hid_;
    UpdateSurface& surface_;
    std::function<void()> beforeResult_;  // the running job's, until called
    UpdateTarget target_ = UpdateTarget::KeyboardOnCable;  // the running job's
    int stageShown_ = -1;                  // stage * 1000 + percent last shown
};
