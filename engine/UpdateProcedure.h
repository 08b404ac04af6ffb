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
    // After the restart the old interface must go before the device is looked
    // for; a device whose old handle never fails is looked for after this.
    static constexpr std::uint64_t LeaveWaitLimitMs = 5'000;
    static constexpr std::uint32_t LeavePauseMs = 50;
    // A device unplugged during the update is waited for this long.
    static constexpr std::uint64_t ReplugWaitLimitMs = 600'000;

    UpdateProcedure(CHid& hid, UpdateSurface& surface) : hid_(hid), surface_(surface) {}

    // Runs the whole update of `job`; `job.device` must be open.
    UpdateResult Run(const UpdateJob& job);

private:
    // Begin, program, verify, finish and restart on `device`; Unplugged when
    // the device left the bus on the way (nothing shown yet).
    UpdateOutcome WriteAndRestart(CommandContext& ctx, const UpdateJob& job, DeviceHandle device);
    UpdateOutcome ProgramBlocks(CommandContext& ctx, const UpdateJob& job, DeviceHandle device);
    UpdateOutcome VerifyBlocks(CommandContext& ctx, const UpdateJob& job, DeviceHandle device);
    // Waits, bounded, until the restarted device's old handle fails as gone.
    void AwaitLeave(DeviceHandle device);
    // The device unplugged during the update, back on `port` and answering;
    // kNoDevice when it did not come back within ReplugWaitLimitMs.
    DeviceHandle AwaitReplug(const UpdateJob& job, const std::string& port);
    UpdateResult AwaitDevice(const UpdateJob& job);
    // The device on the cable: the file's product, or the dongle that relays.
    static std::uint16_t CableProduct(const UpdateJob& job);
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
    bool restartSent_ = false;             // the running job's device was told to restart
    std::string port_;                     // where the running job's device is plugged in; "" unknown
    std::string serial_;                   // its serial number; "" when it reports none
};
