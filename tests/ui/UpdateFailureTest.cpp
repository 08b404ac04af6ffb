// Updates that stop or end in failure: each says why and gives the
// controls back.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bytes/LittleEndian.h"
#include "system/SleepInhibitor.h"
#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

// Runs whole updates against emulated devices and checks how each one ends. A test sets up a
// scenario, calls Start and then Update with a temporary firmware file, and afterwards compares
// the box texts, the commands sent, the outcome and the state of the controls. Faults come from
// the scenario, or from a hook that sees a report before it is written and can change the flash at
// that moment. A table holds the cases with one fault and a fixed last text; the other tests cover
// the slow restart, the open handles and the hold on system sleep.
TEST_F(UpdateRig, AVerifyMismatchInTheLastBlockStopsBeforeFinishing)
{
    Start();
    const auto image = PatternImage(12288, 2);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    // A bit of the last block flips after it was written: the verify pass sees it.
    int blockCrcs = 0;
    hooked->beforeWrite = [&](const std::uint8_t* report) {
        // The command is a 32-bit number at offset 2 of the report. The counter moves only on
        // block CRC requests, because && skips the increment for other commands. Comparing with 6
        // makes the flip happen once; a second XOR would restore the bit.
        if (GetU32(report + 2) == CmdBlockCrc && ++blockCrcs == 6) {
            auto flash = emulator->Flash(EmulatedProduct::Keyboard);
            // Offset 12000 lies in the last 4096 bytes of the 12288-byte image, 8192 to 12287. The
            // vector is a copy, so the emulator sees the change only through SetFlash.
            flash[12000] ^= 0x01;
            emulator->SetFlash(EmulatedProduct::Keyboard, flash);
        }
    };
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), " crc error \n");
    EXPECT_EQ(Requests(CmdFinishUpdate), 0);
    EXPECT_EQ(Requests(CmdRestartDevice), 0);
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::VerifyFailed);
    EXPECT_TRUE(ControlsGivenBack());
}

// One fault each, from the devices or the clock: the text the user reads
// last (and one said again, where a step is retried), how the update ends,
// and the commands that must not follow the fault.
struct SingleFault {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Changes the fast scenario before Start receives it.
    std::function<void(Scenario&)> inject;
    std::uint16_t version;
    // Takes the upper 16 bits of the combined version, with the version number below: 105 with
    // beta 2 is 0x00020069.
    std::uint16_t beta;
    std::size_t imageSize;
    std::string lastText;
    UpdateOutcome outcome;
    std::vector<std::uint32_t> notSent;
    // Compared only when repeats is above zero; the defaults let a row without a retried step
    // leave out both fields.
    std::string repeatedText = {};
    int repeats = 0;
};

// UpdateRig is already a fixture, so the parameter comes in through WithParamInterface.
class SingleFaultUpdate : public UpdateRig, public ::testing::WithParamInterface<SingleFault> {};

TEST_P(SingleFaultUpdate, SaysWhyStopsAndGivesTheControlsBack)
{
    const SingleFault& c = GetParam();
    Scenario scenario = FastScenario();
    c.inject(scenario);
    Start(scenario);
    TempFirmwareFile file(c.version, c.beta, KeyboardPid, PatternImage(c.imageSize));
    Update(file.Path());
    const auto texts = ui.BoxTexts();
    // Has to end the test on failure, because back() on an empty vector is undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.lastText);
    EXPECT_EQ(logic->Outcome(), c.outcome);
    for (std::uint32_t command : c.notSent) EXPECT_EQ(Requests(command), 0) << std::hex << command;
    if (c.repeats > 0) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(), c.repeatedText), c.repeats);
    }
    EXPECT_TRUE(ControlsGivenBack());
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
}

INSTANTIATE_TEST_SUITE_P(
    UpdateRig, SingleFaultUpdate,
    ::testing::Values(
        SingleFault{"RefusedBegin",
                    [](Scenario& s) {
                        s.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdBeginUpdate, {}}};
                    },
                    105, 0, 100, "The device did not accept the start of the update.", UpdateOutcome::BeginRefused, {CmdBlockCrc}},
        // Taken again three times, then the update stops before any write.
        SingleFault{"EraseKeepsFailing",
                    [](Scenario& s) {
                        // 1000 refusals outlast the retries, so the step cannot recover: the first
                        // try and three more give the message 4 times.
                        s.faults = {{FaultKind::RefuseErase, DeviceSelector::Keyboard, 1, 1000, 0.0, CmdEraseFlash, {}}};
                    },
                    105, 0, 8192,
                    "The device kept refusing to erase the block at 0x0. The update was stopped.\n",
                    UpdateOutcome::EraseRefused, {CmdWriteFirmware}, "eraseFlash error", 4},
        // No restart after a refused finish; the old version then decides.
        SingleFault{"RefusedFinish",
                    [](Scenario& s) {
                        // The failure text prints versions in hexadecimal: the file's 0x66 is 102,
                        // or 1.02, and the device's 64 is 100, or 1.00.
                        s.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdFinishUpdate, {}}};
                    },
                    0x66, 0, 4096, "Update failed: the device reports version 64, the file has 66.\n", UpdateOutcome::VersionMismatch, {CmdRestartDevice}},
        SingleFault{"BackWithTheSameVersionButAnotherBeta",
                    [](Scenario& s) { s.keyboard.versionAfterRestart = 0x00010069; },  // 1.05 beta 1
                    105, 2, 100, "Update failed: the device reports version 10069, the file has 20069.\n",
                    UpdateOutcome::VersionMismatch, {}},
        SingleFault{"NeverBackAfterTheRestart", [](Scenario& s) { s.restartDelayMs = 3600 * 1000; }, 105, 0, 100,
                    "The device did not come back within 60 seconds after its restart.\n",
                    UpdateOutcome::DeviceNotBack, {}}),
    [](const ::testing::TestParamInfo<SingleFault>& fault) { return std::string(fault.param.name); });

TEST_F(UpdateRig, ADeviceSlowToComeBackIsWaitedFor)
{
    Scenario scenario = FastScenario();
    // 20 seconds is well inside the 60 that the update waits before it gives up.
    scenario.restartDelayMs = 20000;  // some 40 looks
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
    EXPECT_GT(ui.SleptMs(), 10000u);
}

TEST_F(UpdateRig, TheUpdateHandleIsClosedAfterTheRestart)
{
    Start();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateRig, SystemSleepIsHeldOffWhileTheUpdateRunsAndLetGoBeforeItsResultBox)
{
    // The members are atomic because the update's worker and the test's thread may both reach
    // them.
    class RecordingInhibitor : public SleepInhibitor {
    public:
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
    for (bool beginRefused : {false, true}) {
        SCOPED_TRACE(beginRefused);
        // Each pass needs a fresh start within one test, so the teardown is called by hand; the
        // recorded boxes are cleared separately.
        TearDown();
        ui.ClearRecords();
        Scenario scenario = FastScenario();
        if (beginRefused)
            scenario.faults = {{FaultKind::BadStatus, DeviceSelector::Keyboard, 1, 3, 0.0, CmdBeginUpdate, {}}};
        Start(scenario);
        RecordingInhibitor inhibitor;
        logic->SetSleepInhibitor(&inhibitor);
        bool heldAtBegin = false;
        // Both flags start at the value that fails the test, so a hook that is never called cannot
        // pass unnoticed.
        bool heldAtTheResultBox = true;
        hooked->beforeWrite = [&](const std::uint8_t* report) {
            if (GetU32(report + 2) == CmdBeginUpdate) heldAtBegin = inhibitor.held;
        };
        ui.OnBox([&](const ScriptedServices::Box& box) {
            // The confirmation can be cancelled and so has other buttons; only a box with a lone
            // OK counts as the result.
            if (box.buttons == MsgButtons::Ok) heldAtTheResultBox = inhibitor.held;
        });
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        Update(file.Path());
        EXPECT_EQ(ui.BoxTexts().back(), beginRefused ? "The device did not accept the start of the update." : "Update succeeded.\n");
        EXPECT_EQ(inhibitor.acquired.load(), 1);
        EXPECT_TRUE(heldAtBegin);
        EXPECT_FALSE(heldAtTheResultBox);
        EXPECT_FALSE(inhibitor.held.load());
    }
}
