// The catalogue's offer in the dialog: looked for off the UI thread with the
// versions the devices on the cable report, shown in the status line and on
// a second button in the user's language, and run as the same request as a
// file of one's own; nothing found: the window as it always was.
#include <condition_variable>
#include <mutex>

#include "protocol/Products.h"
#include "tests/support/UpdateRig.h"
#include "texts/UiLanguage.h"

namespace {

class FirmwareOffer : public UpdateRig {
protected:
    // A finder that offers `file` as 1.07 for the keyboard, and keeps what it was asked.
    void OfferFrom(const std::string& file)
    {
        logic_finder = [this, file](const std::vector<DeviceVersion>& devices, const std::atomic<bool>&) {
            std::lock_guard lock(mutex);
            asked = devices;
            ++looks;
            std::optional<OfferedRelease> offer;
            if (!file.empty())
                offer = OfferedRelease{KeyboardPid, devices.at(0).version, 107, file, "",
                                       language == kLangChineseSimplified ? "修复配对问题。" : "Fixes a fault in the pairing."};
            return offer;
        };
    }

    void StartWithFinder()
    {
        ui.SetLanguage(language);
        ui.SetSleepScale(FastScenario().timeScale);
        emulator = std::make_unique<EmulatorBackend>(FastScenario());
        hooked = std::make_unique<HookedBackend>(*emulator);
        logic = std::make_unique<CUpdateDlg>(ui, *hooked);
        logic->SetFirmwareTrust(std::make_shared<const FirmwareTrust>());
        logic->SetOfferFinder(logic_finder);
        logic->OnInitDialog();
    }

    void ShownAndUsed(std::uint16_t inLanguage, const std::string& status, const std::string& button,
                      const std::string& note);

    int Looks()
    {
        std::lock_guard lock(mutex);
        return looks;
    }

    OfferWatch::Finder logic_finder;
    std::uint16_t language = kLangEnglishUS;
    std::mutex mutex;
    std::vector<DeviceVersion> asked;
    int looks = 0;
};

// In `language`: the status line and button shown, then the button's click.
void FirmwareOffer::ShownAndUsed(std::uint16_t inLanguage, const std::string& status, const std::string& button,
                                 const std::string& note)
{
    language = inLanguage;
    TempFirmwareFile file(107, 0, KeyboardPid, PatternImage(8192));
    OfferFrom(file.Path());
    StartWithFinder();
    ASSERT_TRUE(Eventually([&] { return ui.Text(IDC_UPDATE_OFFERED) == button; })) << ui.Text(IDC_UPDATE_OFFERED);
    EXPECT_EQ(ui.Text(IDC_STATUS), status);
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE_OFFERED));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(asked.size(), 2u);  // both on the cable, with the versions they reported
        EXPECT_EQ(asked[0].product, KeyboardPid);
        EXPECT_EQ(asked[0].version, 100u);
        EXPECT_EQ(asked[1].product, DonglePid);
    }
    ui.AnswerBoxes({IDOK, IDOK});
    logic->StartOfferedUpdate();
    WaitForWorker();
    EXPECT_TRUE(ui.FileDialogs().empty()) << "the offered file needs no file dialog";
    const auto boxes = ui.BoxTexts();
    ASSERT_FALSE(boxes.empty());
    ASSERT_GE(boxes[0].size(), note.size());
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - note.size()), note) << boxes[0];
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 107u);
    EXPECT_EQ(ui.Text(IDC_UPDATE_OFFERED), "") << "hidden once the request started";
}

TEST_F(FirmwareOffer, IsShownInEnglishAndUpdatesThroughTheSameRequest)
{
    ShownAndUsed(kLangEnglishUS, "Firmware 1.07 is available for your keyboard (you have 1.00).", "Update to 1.07",
                 "Fixes a fault in the pairing.\n");
}

TEST_F(FirmwareOffer, IsShownInChineseAndUpdatesThroughTheSameRequest)
{
    ShownAndUsed(kLangChineseSimplified, "键盘有新固件 1.07 可用（当前为 1.00）。", "更新到 1.07", "修复配对问题。\n");
}

TEST_F(FirmwareOffer, NothingOfferedLeavesTheWindowAsItWas)
{
    OfferFrom("");
    StartWithFinder();
    ASSERT_TRUE(Eventually([&] { return Looks() == 1; }));
    ui.JoinAll();
    for (const std::string& event : ui.Events())
        EXPECT_EQ(event.find(std::to_string(IDC_UPDATE_OFFERED)), std::string::npos) << event;
    EXPECT_EQ(ui.Text(IDC_STATUS), "");
    // The update button works as always, with the file dialog.
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(4096));
    Update(file.Path());
    EXPECT_EQ(ui.FileDialogs().size(), 1u);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 105u);
}

// A click while the watch asks the devices waits for it, then runs: never
// lost, and never a second talk with the device at the same time.
TEST_F(FirmwareOffer, AClickDuringTheProbeWaitsForItsTurn)
{
    std::mutex gate;
    std::condition_variable opened;
    bool probing = false, open = false;
    OfferFrom("");
    ui.SetSleepScale(FastScenario().timeScale);
    emulator = std::make_unique<EmulatorBackend>(FastScenario());
    hooked = std::make_unique<HookedBackend>(*emulator);
    hooked->beforeWrite = [&](const std::uint8_t*) {
        std::unique_lock lock(gate);
        if (open) return;
        probing = true;
        opened.notify_all();
        opened.wait(lock, [&] { return open; });  // the probe's first report waits here
    };
    logic = std::make_unique<CUpdateDlg>(ui, *hooked);
    logic->SetFirmwareTrust(std::make_shared<const FirmwareTrust>());
    logic->SetOfferFinder(logic_finder);
    logic->OnInitDialog();
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(opened.wait_for(lock, std::chrono::seconds(10), [&] { return probing; }));
    }
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(4096));
    ui.AnswerFileDialog(file.Path());
    ui.AnswerBoxes({IDOK, IDOK});
    logic->StartUpdate();
    EXPECT_TRUE(ui.FileDialogs().empty()) << "held while the devices are asked";
    {
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(Eventually([&] { return ui.FileDialogs().size() == 1; }));
    ASSERT_TRUE(Eventually([&] { return logic->Worker() != kNoThread; }));
    WaitForWorker();
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 105u);
}

TEST_F(FirmwareOffer, IsNotLookedForOnTheWirelessRoute)
{
    OfferFrom("/nonexistent.dat");
    StartWithFinder();
    ASSERT_TRUE(Eventually([&] { return !ui.Text(IDC_UPDATE_OFFERED).empty(); }));
    ui.JoinAll();
    SelectWireless();
    EXPECT_EQ(ui.Text(IDC_UPDATE_OFFERED), "") << "offered for the cable: hidden on the wireless route";
    EXPECT_EQ(ui.Text(IDC_STATUS), "");
    EXPECT_EQ(Looks(), 1);
}

}  // namespace
