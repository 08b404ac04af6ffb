// The dialog with several devices the file is for on the route: the
// confirmation names them all, and OK updates all of them at once.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/MultiLinkEmulator.h"
#include "protocol/Products.h"
#include "tests/support/FastScenario.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/PatternImage.h"
#include "tests/support/ScriptedServices.h"
#include "texts/UiLanguage.h"
#include "ui/CUpdateDlg.h"
#include "ui/DialogControls.h"
#include "ui/SeveralDevicesSurface.h"

namespace {

constexpr double Scale = 0.01;

// Keyboards at 1-1 and 1-3 (the second with a dongle at 1-4), dongle 1-2.
Scenario TwoKeyboards(std::vector<FaultRule> secondFaults = {})
{
    Scenario scenario = FastScenario(Scale);
    Scenario second = scenario;
    second.keyboard.version = 0x0068;  // 1.04
    second.faults = std::move(secondFaults);
    scenario.links.push_back(second);
    return scenario;
}

struct Dialog {
    explicit Dialog(Scenario scenario, std::uint16_t language = kLangEnglishUS) : bus(scenario)
    {
        ui.SetSleepScale(Scale);
        ui.SetLanguage(language);
        logic = std::make_unique<CUpdateDlg>(ui, bus);
        logic->OnInitDialog();
    }
    ~Dialog()
    {
        logic->WaitForUpdate();
        if (logic->Poll().HasThread()) logic->OnWiredRoute();
        ui.JoinAll();
        logic.reset();
    }
    void Update(const std::string& path, std::deque<int> answers = {IDOK})
    {
        ui.AnswerFileDialog(path);
        ui.AnswerBoxes(std::move(answers));
        logic->StartUpdate();
        logic->WaitForUpdate();
    }

    MultiLinkEmulator bus;
    ScriptedServices ui;
    std::unique_ptr<CUpdateDlg> logic;
};

}  // namespace

TEST(SeveralDevicesDialog, TheConfirmationNamesThemAllAndOkUpdatesEveryOne)
{
    Dialog dialog(TwoKeyboards());
    const auto image = PatternImage(12288, 4);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    dialog.Update(file.Path());

    const auto texts = dialog.ui.BoxTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Firmware Version:  1.05 and current is 1.00 \n"
                        "This writes into 2 keyboards on their USB cables: 1-1, 1-3.\n");
    std::vector<std::string> results(texts.begin() + 1, texts.end());
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"1-1: Update succeeded.\n", "1-3: Update succeeded.\n"}));
    for (std::size_t link : {0u, 1u}) {
        EXPECT_EQ(dialog.bus.Link(link).Version(EmulatedProduct::Keyboard), 105u) << link;
        auto flash = dialog.bus.Link(link).Flash(EmulatedProduct::Keyboard);
        flash.resize(image.size());
        EXPECT_EQ(flash, image) << link;
        EXPECT_EQ(dialog.bus.Link(link).Stats(EmulatedProduct::Dongle).erases, 0u);
    }
    EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::Succeeded);
    // One bar for the whole, ending full; the status line cleared at the end.
    EXPECT_EQ(dialog.ui.ProgressPositions().back(), 100);
    EXPECT_EQ(dialog.ui.Text(IDC_STATUS), "");
    EXPECT_TRUE(dialog.ui.Enabled(IDC_UPDATE));
}

// One refuses what is written: the other is still updated, and the
// dialog's outcome tells that not every one succeeded.
TEST(SeveralDevicesDialog, OnesFailureStopsNoOther)
{
    FaultRule refuse;
    refuse.kind = FaultKind::RefuseChunk;
    refuse.device = DeviceSelector::Keyboard;
    refuse.atRequest = 3;
    refuse.count = 100000;
    Dialog dialog(TwoKeyboards({refuse}));
    const auto image = PatternImage(8192, 6);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    dialog.logic->SetChunkRetryLimit(3);
    dialog.Update(file.Path());
    EXPECT_EQ(dialog.bus.Link(0).Version(EmulatedProduct::Keyboard), 105u);
    EXPECT_EQ(dialog.bus.Link(1).Version(EmulatedProduct::Keyboard), 0x0068u);
    EXPECT_EQ(dialog.logic->Outcome(), UpdateOutcome::ChunkRefused);
    const auto texts = dialog.ui.BoxTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1-1: Update succeeded.\n"), texts.end());
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("1-3: ", 0) == 0; }));
}

// The confirmation in Chinese, in the form of the one-device line.
TEST(SeveralDevicesDialog, TheConfirmationInChinese)
{
    Dialog dialog(TwoKeyboards(), kLangChineseSimplified);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(4096, 2));
    dialog.Update(file.Path(), {IDCANCEL});
    const auto texts = dialog.ui.BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("将写入：2 个键盘（通过 USB 线）：1-1、1-3\n"), std::string::npos) << texts[0];
    EXPECT_EQ(dialog.bus.Link(1).Stats(EmulatedProduct::Keyboard).erases, 0u);
}

// One bar for the whole: its position is the devices' mean, the status line
// counts the ones done, and each message starts with its device's address.
TEST(SeveralDevicesDialog, OneBarForTheWholeAndTheStatusCountsTheDone)
{
    ScriptedServices ui;
    DevicesOnOneBar bar(ui, nullptr, IDC_PROGRESS, {"1-4.1", "1-4.2", "2-1"});
    bar.Surface(0).ShowProgress(90);
    bar.Surface(1).ShowProgress(30);
    EXPECT_EQ(ui.ProgressPositions().back(), 40);
    bar.Surface(1).ShowStage(UpdateStage::Writing, 30, UpdateTarget::KeyboardOnCable);
    EXPECT_EQ(ui.Text(IDC_STATUS), "0 of 3 devices done");
    bar.Done(2);  // an end without any progress counts as a full share
    EXPECT_EQ(ui.Text(IDC_STATUS), "1 of 3 devices done");
    EXPECT_EQ(ui.ProgressPositions().size(), 2u);  // Done moves no bar by itself...
    bar.Surface(0).ShowProgress(100);
    EXPECT_EQ(ui.ProgressPositions().back(), 76);  // ...the next move counts it: (100 + 30 + 100) / 3
    bar.Surface(1).ShowMessage("Update succeeded.\n", MessageKind::Information);
    EXPECT_EQ(ui.BoxTexts().back(), "1-4.2: Update succeeded.\n");
    ScriptedServices chinese;
    chinese.SetLanguage(kLangChineseSimplified);
    DevicesOnOneBar two(chinese, nullptr, IDC_PROGRESS, {"1-1", "1-3"});
    two.Done(0);
    EXPECT_EQ(chinese.Text(IDC_STATUS), "已完成 1 / 2 个设备");
}
