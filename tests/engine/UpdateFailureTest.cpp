// Updates that stop or end in failure: each says why and gives the
// controls back.
#include <unistd.h>

#include "bytes/LittleEndian.h"
#include "system/SleepInhibitor.h"
#include "tests/support/UpdateBench.h"
#include "protocol/Products.h"

// The 12288 byte image fills three blocks of 4096, and each block's CRC is asked for twice:
// requests 1 to 3 compare before writing, 4 to 6 verify. The sixth is therefore the last block's
// verify.
TEST_F(UpdateBench, AVerifyMismatchInTheLastBlockStopsBeforeFinishing)
{
    Start();
    const auto image = PatternImage(12288, 2);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    // A bit of the last block flips after it was written: the verify pass sees it.
    int blockCrcs = 0;
    hooked->beforeWrite = [&](const std::uint8_t* report) {
        // The command code is the 32-bit little-endian number at offset 2 of the report. The hook
        // runs before the device gets the request, so the flipped bit is in flash when the CRC is
        // taken. Byte 12000 lies in the third block, 8192 to 12287.
        if (GetU32(report + 2) == CmdBlockCrc && ++blockCrcs == 6) {
            auto flash = emulator->Flash(EmulatedProduct::Keyboard);
            flash[12000] ^= 0x01;
            emulator->SetFlash(EmulatedProduct::Keyboard, flash);
        }
    };
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), " crc error \n");
    EXPECT_EQ(Requests(CmdFinishUpdate), 0);
    EXPECT_EQ(Requests(CmdRestartDevice), 0);
    EXPECT_EQ(dlg->Outcome(), UpdateOutcome::VerifyFailed);
    EXPECT_TRUE(ControlsGivenBack());
}

// Without a restart the device keeps running version 0x64, and the box prints both version words
// in hex: 64 from the device, 66 from the file.
TEST_F(UpdateBench, ARefusedFinishSendsNoRestartAndTheOldVersionDecides)
{
    Scenario scenario = FastScenario();
    // In order: kind, device, first request, how many requests, probability, and the one command
    // the rule is limited to.
    scenario.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdFinishUpdate}};
    Start(scenario);
    TempFirmwareFile file(0x66, 0, KeyboardPid, PatternImage(4096));
    Update(file.Path());
    EXPECT_EQ(Requests(CmdRestartDevice), 0);
    EXPECT_EQ(ui.BoxTexts().back(), " 更新失败 :64 -- 66 \n");
    EXPECT_EQ(dlg->Outcome(), UpdateOutcome::VersionMismatch);
}

// The beta sits in the high half of the version word. The device comes back with 0x00010069, the
// file holds 0x00020069: both are 0x69, or 105, in the low half, so just the beta tells them
// apart.
TEST_F(UpdateBench, EqualVersionButAnotherBetaIsAFailure)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.versionAfterRestart = 0x00010069;  // 1.05 beta 1
    Start(scenario);
    TempFirmwareFile file(105, 2, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), " 更新失败 :10069 -- 20069 \n");
}

TEST_F(UpdateBench, ADeviceSlowToComeBackIsWaitedFor)
{
    Scenario scenario = FastScenario();
    scenario.restartDelayMs = 20000;  // some 40 looks
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), " 更新成功 \n");
    // Half the restart delay is enough to prove the waiting, and leaves room for the number of
    // looks to vary with timing.
    EXPECT_GT(ui.SleptMs(), 10000u);
}

TEST_F(UpdateBench, ADeviceThatNeverComesBackIsGivenUpAfterAMinute)
{
    Scenario scenario = FastScenario();
    // An hour, far past the 60 seconds after which the update gives up.
    scenario.restartDelayMs = 3600 * 1000;
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), "The device did not come back within 60 seconds after its restart.\n");
    EXPECT_EQ(dlg->Outcome(), UpdateOutcome::DeviceNotBack);
    EXPECT_TRUE(ControlsGivenBack());
}

TEST_F(UpdateBench, RefusedBeginStopsAtOnceAndGivesTheControlsBack)
{
    Scenario scenario = FastScenario();
    scenario.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdBeginUpdate}};
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), "初始化错误");
    // The block comparison comes after begin, so no CRC request may have gone out.
    EXPECT_EQ(Requests(CmdBlockCrc), 0);
    EXPECT_TRUE(ControlsGivenBack());
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
}

TEST_F(UpdateBench, AnEraseThatKeepsFailingIsTakenAgainThreeTimesThenStops)
{
    Scenario scenario = FastScenario();
    // A count of 1000 outlasts every retake, so the device refuses until the update stops.
    scenario.faults = {{FaultKind::RefuseErase, DeviceSelector::Keyboard, 1, 1000, 0.0, CmdEraseFlash}};
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(8192));
    Update(file.Path());
    const auto texts = ui.BoxTexts();
    // The first refusal plus three retakes give four messages. The address 0x0 in the last box
    // shows that the second block was not reached.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "eraseFlash error"), 4);
    EXPECT_EQ(texts.back(), "The device kept refusing to erase the block at 0x0. The update was stopped.\n");
    EXPECT_EQ(Requests(CmdWriteFirmware), 0);
    EXPECT_TRUE(ControlsGivenBack());
}

TEST_F(UpdateBench, TheUpdateHandleIsClosedAfterTheRestart)
{
    Start();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateBench, SystemSleepIsHeldOffWhileTheUpdateRunsAndLetGoBeforeItsResultBox)
{
    class RecordingInhibitor : public SleepInhibitor {
    public:
        // Atomic because the update runs on a worker thread while the test body reads these
        // values.
        std::atomic<bool> held{false};
        std::atomic<int> acquired{0};
        bool Acquire() override
        {
            held = true;
            ++acquired;
            return true;
        }
        void Release() override { held = false; }
    };
    // Both ends are run: a full success and a stop at the first command. Each must let go of the
    // inhibitor.
    for (bool beginRefused : {false, true}) {
        SCOPED_TRACE(beginRefused);
        TearDown();
        // The services outlive the restarted fixture, so the first pass's boxes would otherwise
        // still be on record in the second.
        ui.ClearRecords();
        Scenario scenario = FastScenario();
        if (beginRefused)
            scenario.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdBeginUpdate}};
        Start(scenario);
        RecordingInhibitor inhibitor;
        dlg->SetSleepInhibitor(&inhibitor);
        // Both flags start at the value that fails the test, so a hook that is not reached cannot
        // pass as a success.
        bool heldAtBegin = false;
        bool heldAtTheResultBox = true;
        hooked->beforeWrite = [&](const std::uint8_t* report) {
            if (GetU32(report + 2) == CmdBeginUpdate) heldAtBegin = inhibitor.held;
        };
        ui.OnBox([&](const ScriptedServices::Box& box) {
            // Boxes with other buttons, which ask something, are passed over. A later OK box
            // overwrites an earlier one, so the last one counts.
            if (box.buttons == MsgButtons::Ok) heldAtTheResultBox = inhibitor.held;
        });
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        Update(file.Path());
        EXPECT_EQ(ui.BoxTexts().back(), beginRefused ? "初始化错误" : " 更新成功 \n");
        EXPECT_EQ(inhibitor.acquired.load(), 1);
        EXPECT_TRUE(heldAtBegin);
        EXPECT_FALSE(heldAtTheResultBox);
        EXPECT_FALSE(inhibitor.held.load());
    }
}
