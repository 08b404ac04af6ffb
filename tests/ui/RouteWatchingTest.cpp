// The update button follows the devices (wired) or the keyboard's link to
// the dongle (wireless), and the dongle poll starts and stops cleanly.
#include <atomic>
#include <thread>

#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

TEST_F(UpdateRig, WiredButtonFollowsTheAttachedProducts)
{
    struct Case {
        const char* name;
        bool keyboard, dongle, enabled;
    };
    const std::vector<Case> cases = {
        {"neither", false, false, false},
        {"dongle only", false, true, true},
        {"keyboard only", true, false, true},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Scenario scenario = FastScenario();
        scenario.keyboard.onCable = c.keyboard;
        scenario.dongle.onCable = c.dongle;
        Start(scenario);
        EXPECT_EQ(ui.Enabled(IDC_UPDATE), c.enabled);
        EXPECT_EQ(ui.RadioState(IDC_WIRED), 1);
        EXPECT_EQ(emulator->OpenHandleCount(), 0u);
    }
}

TEST_F(UpdateRig, DeviceNoticesReevaluateTheWiredButtonOnly)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    scenario.dongle.onCable = false;
    Start(scenario);
    EXPECT_FALSE(ui.Enabled(IDC_UPDATE));
    emulator->SetOnCable(EmulatedProduct::Keyboard, true);
    for (std::uint32_t code : {0x0018u, 0x8001u}) {  // other codes change nothing, and answer TRUE
        EXPECT_EQ(logic->OnDeviceChange(code, 0), 1);
        EXPECT_FALSE(ui.Enabled(IDC_UPDATE));
    }
    EXPECT_EQ(logic->OnDeviceChange(0x8000, 0), 1);
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    emulator->SetOnCable(EmulatedProduct::Keyboard, false);
    logic->OnDeviceChange(0x12348004, 0);  // the low 16 bits decide
    EXPECT_FALSE(ui.Enabled(IDC_UPDATE));
    emulator->SetOnCable(EmulatedProduct::Keyboard, true);
    logic->OnDeviceChange(7, 0);
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));

    // During an update the check leaves the button alone.
    logic->Life().Apply(DialogEvent::UpdateClicked);
    logic->Life().Apply(DialogEvent::UserConfirmed);
    ui.EnableControl(IDC_UPDATE, 0);
    logic->OnDeviceChange(0x8000, 0);
    EXPECT_FALSE(ui.Enabled(IDC_UPDATE));
    logic->Life().Apply(DialogEvent::UpdateEnded);
}

TEST_F(UpdateRig, WirelessButtonFollowsTheKeyboardsLink)
{
    Scenario scenario = FastScenario();
    scenario.keyboardLinked = false;
    Start(scenario);
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));  // the keyboard is on its cable
    SelectWireless();
    EXPECT_EQ(ui.Text(IDC_STEPS).rfind("1. Turn the mode switch to 2.4g", 0), 0u);
    // The click's probe, made by the poll thread: not linked.
    EXPECT_TRUE(Eventually([&] { return !ui.Enabled(IDC_UPDATE); }));
    emulator->SetLinked(true);
    EXPECT_TRUE(Eventually([&] { return ui.Enabled(IDC_UPDATE); }));
    emulator->SetLinked(false);
    EXPECT_TRUE(Eventually([&] { return !ui.Enabled(IDC_UPDATE); }));

    // A device notice changes nothing in the wireless route.
    emulator->SetLinked(false);
    logic->OnDeviceChange(0x8000, 0);
    EXPECT_FALSE(ui.Enabled(IDC_UPDATE));

    // Without a dongle the button keeps its last state.
    emulator->SetOnCable(EmulatedProduct::Dongle, false);
    ui.EnableControl(IDC_UPDATE, 1);
    const auto before = ui.Events().size();
    EXPECT_TRUE(Eventually([&] { return ui.SleptMs() > 2000; }));
    const auto events = ui.Events();
    EXPECT_EQ(std::count(events.begin() + static_cast<long>(before), events.end(), "enable 1007 0"), 0);
}

TEST_F(UpdateRig, ThereIsNeverMoreThanOnePollThreadAndAStoppedPollChangesNothing)
{
    Start();
    for (int click = 0; click < 5; ++click) SelectWireless();  // the checked radio clicked again
    EXPECT_EQ(ui.MaxRunningThreads(), 1);
    ui.CheckRadio(IDC_WIRED);
    logic->OnWiredRoute();
    EXPECT_FALSE(logic->Poll().HasThread());
    EXPECT_EQ(ui.RunningThreads(), 0);
    EXPECT_EQ(ui.Text(IDC_STEPS).rfind("1. Update the keyboard:", 0), 0u);
    // Nothing more comes from the stopped poll, whatever the dongle does.
    const auto before = ui.Events();
    emulator->SetLinked(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ui.Events(), before);
}

TEST_F(UpdateRig, NoProbeOfTheDongleOverlapsAWirelessUpdate)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    // While the worker runs, only it talks to the dongle, and no poll thread
    // exists. The hook is set before the wireless click, whose probe already
    // runs on the poll thread.
    // The worker is the thread that opens the update; the request's own
    // thread has asked the dongle before the update is marked as running.
    std::atomic<bool> pollDuringUpdate = false;
    std::atomic<std::thread::id> worker{};
    hooked->beforeWrite = [&](const std::uint8_t* report) {
        if (GetU32(report + 2) == CmdBeginUpdate && report[1] != TargetKeyboardQuery) worker = std::this_thread::get_id();
        if (logic->Phase() == DialogPhase::Updating && (logic->Poll().HasThread() || std::this_thread::get_id() != worker))
            pollDuringUpdate = true;
    };
    SelectWireless();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    ui.AnswerFileDialog(file.Path());
    ui.AnswerBoxes({IDOK});
    logic->StartUpdate();
    WaitForWorker();
    EXPECT_FALSE(pollDuringUpdate);
    EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
    EXPECT_TRUE(logic->Poll().HasThread());  // back on after the update
}

// The window closed while a wireless update writes: the worker goes on and
// ends, and starts no poll on a dialog that is going.
TEST_F(UpdateRig, AWirelessUpdateEndingAfterTheCloseStartsNoPoll)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    std::atomic<bool> writing = false;
    std::atomic<bool> closed = false;
    hooked->beforeWrite = [&](const std::uint8_t* report) {
        if (report[1] == TargetKeyboardQuery || GetU32(report + 2) != CmdWriteFirmware || writing.exchange(true)) return;
        while (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    SelectWireless();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    ui.AnswerFileDialog(file.Path());
    ui.AnswerBoxes({IDOK, IDOK});
    logic->StartUpdate();
    ASSERT_TRUE(Eventually([&] { return writing.load(); }));
    ASSERT_EQ(logic->Phase(), DialogPhase::Updating);
    logic->OnDestroy();
    logic->OnClose();
    closed = true;
    ASSERT_TRUE(Eventually([&] { return logic->Outcome() == UpdateOutcome::Succeeded; }));
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, 5000), PatternImage(5000)) << "the worker went on";
    EXPECT_FALSE(logic->Poll().HasThread()) << "the update's end started a poll after the close";
    EXPECT_TRUE(Eventually([&] { return ui.RunningThreads() == 0; }));
}

TEST_F(UpdateRig, AWirelessUpdateEndingWithoutDongleStartsNoPoll)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    SelectWireless();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    // The dongle is pulled out while the result is on the screen.
    ui.OnBox([&](const ScriptedServices::Box& box) {
        if (box.text == "Update succeeded.\n") emulator->SetOnCable(EmulatedProduct::Dongle, false);
    });
    Update(file.Path());
    EXPECT_FALSE(logic->Poll().HasThread());
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    EXPECT_TRUE(ControlsGivenBack());
}

TEST_F(UpdateRig, RouteChangedDuringTheResultStartsNoPollAfterwards)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    SelectWireless();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    // The radios are still disabled while the result shows; the user switches
    // to wired right after the controls come back, before the poll restarts.
    ui.OnBox([&](const ScriptedServices::Box& box) {
        if (box.text == "Update succeeded.\n") ui.CheckRadio(IDC_WIRED);
    });
    Update(file.Path());
    EXPECT_FALSE(logic->Poll().HasThread());
}
