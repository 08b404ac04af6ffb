// The dialog holds each device's update lock, under the key the command line
// takes for the same device: a device another update (here the test, as the
// command line or another window would) is writing into is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include "devices/DeviceLockKey.h"
#include "emulator/MultiLinkEmulator.h"
#include "protocol/Products.h"
#include "system/AbsolutePath.h"
#include "system/DeviceLock.h"
#include "tests/support/FastScenario.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/PatternImage.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TempFolder.h"
#include "texts/UiLanguage.h"
#include "ui/CUpdateDlg.h"
#include "ui/DialogControls.h"

namespace {

constexpr double Scale = 0.01;

// Keyboards at 1-1 and, with `two`, 1-3 (version 1.04).
Scenario Keyboards(bool two)
{
    Scenario scenario = FastScenario(Scale);
    if (!two) return scenario;
    Scenario second = scenario;
    second.keyboard.version = 0x0068;
    scenario.links.push_back(second);
    return scenario;
}

struct LockedDialog {
    LockedDialog(bool two, std::uint16_t language = kLangEnglishUS) : bus(Keyboards(two))
    {
        choice.emulate = true;
        choice.statePath = folder.Path("state.json");  // never written: it only names the devices
        ui.SetSleepScale(Scale);
        ui.SetLanguage(language);
        logic = std::make_unique<CUpdateDlg>(ui, bus);
        logic->SetDeviceLockKey([this](const std::string& address) { return DeviceLockKey(choice, address); });
        logic->OnInitDialog();
    }
    ~LockedDialog()
    {
        logic->WaitForUpdate();
        ui.JoinAll();
        logic.reset();
    }
    // The key as another copy of the tool (the command line) names the
    // emulated device: its absolute state file and its address.
    std::string CommandLineKey(const std::string& address) const
    {
        return "emulated:" + AbsolutePath(choice.statePath) + ":" + address;
    }
    void Update(const std::string& path, std::deque<int> answers = {IDOK})
    {
        ui.AnswerFileDialog(path);
        ui.AnswerBoxes(std::move(answers));
        logic->StartUpdate();
        logic->WaitForUpdate();
    }

    TempFolder folder;
    DeviceChoice choice;
    MultiLinkEmulator bus;
    ScriptedServices ui;
    std::unique_ptr<CUpdateDlg> logic;
};

}  // namespace

// The one keyboard is held: refused before the confirmation, in the command
// line's words, nothing written, the dialog given back.
TEST(DialogDeviceLock, AHeldDeviceIsRefusedAndNothingIsWritten)
{
    for (const std::uint16_t language : {kLangEnglishUS, kLangChineseSimplified}) {
        LockedDialog dialog(false, language);
        std::unique_ptr<DeviceLock> held;
        ASSERT_EQ(TakeDeviceLock(dialog.CommandLineKey("1-1"), held), DeviceLockResult::Taken);
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(8192, 3));
        dialog.Update(file.Path());
        const std::string expected = language == kLangEnglishUS
                                         ? "another update is writing into the keyboard at 1-1; nothing was written "
                                           "by this one. Wait for it to end, then try again\n"
                                         : "另一个更新正在写入键盘（1-1）；本次未写入任何内容。请等它结束后再试\n";
        EXPECT_EQ(dialog.ui.BoxTexts(), (std::vector<std::string>{expected}));
        EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::DeviceBusy);
        EXPECT_EQ(dialog.bus.Link(0).Stats(EmulatedProduct::Keyboard).erases, 0u);
        EXPECT_EQ(dialog.bus.Link(0).Version(EmulatedProduct::Keyboard), 100u);
        EXPECT_TRUE(dialog.ui.Enabled(IDC_UPDATE));
        // Once the other update lets go, the same click goes through, and
        // the dialog lets go of the lock when it is done.
        held.reset();
        dialog.Update(file.Path());
        EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::Succeeded);
        EXPECT_EQ(dialog.bus.Link(0).Version(EmulatedProduct::Keyboard), 105u);
        EXPECT_EQ(TakeDeviceLock(dialog.CommandLineKey("1-1"), held), DeviceLockResult::Taken);
    }
}

// The dialog holds the lock while it writes: another update (the command
// line) is refused the device until the dialog's update ends.
TEST(DialogDeviceLock, TheDialogHoldsTheLockFromTheConfirmationToTheEnd)
{
    LockedDialog dialog(false);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(8192, 3));
    std::unique_ptr<DeviceLock> during;
    DeviceLockResult atConfirmation = DeviceLockResult::Taken;
    dialog.ui.OnBox([&](const ScriptedServices::Box& box) {
        if (box.text.rfind("Firmware Version", 0) == 0)
            atConfirmation = TakeDeviceLock(dialog.CommandLineKey("1-1"), during);
    });
    dialog.Update(file.Path());
    EXPECT_EQ(atConfirmation, DeviceLockResult::Held);
    EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::Succeeded);
    EXPECT_EQ(TakeDeviceLock(dialog.CommandLineKey("1-1"), during), DeviceLockResult::Taken);
}

// One of two keyboards is held: it is left out of the confirmation and
// untouched, the other is updated.
TEST(DialogDeviceLock, WithOneOfTwoHeldTheOtherIsStillUpdated)
{
    LockedDialog dialog(true);
    std::unique_ptr<DeviceLock> held;
    ASSERT_EQ(TakeDeviceLock(dialog.CommandLineKey("1-3"), held), DeviceLockResult::Taken);
    const auto image = PatternImage(8192, 5);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    dialog.Update(file.Path());
    const auto texts = dialog.ui.BoxTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "another update is writing into the keyboard at 1-3; nothing was written by this one. Wait "
                        "for it to end, then try again\n");
    EXPECT_EQ(texts[1], "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n")
        << texts[1];
    EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::Succeeded);
    EXPECT_EQ(dialog.bus.Link(0).Version(EmulatedProduct::Keyboard), 105u);
    auto flash = dialog.bus.Link(0).Flash(EmulatedProduct::Keyboard);
    flash.resize(image.size());
    EXPECT_EQ(flash, image);
    EXPECT_EQ(dialog.bus.Link(1).Version(EmulatedProduct::Keyboard), 0x0068u);
    EXPECT_EQ(dialog.bus.Link(1).Stats(EmulatedProduct::Keyboard).erases, 0u);
}
