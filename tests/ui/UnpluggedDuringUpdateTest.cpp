// A cable pulled while the dialog's worker writes: the status line says so
// at once, the controls stay the update's, the close box still asks first,
// and once the keyboard is back the update ends as usual.
#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

namespace {

constexpr const char* Unplugged = "The keyboard was unplugged during the update. Plug it in again: the update goes on.";

}  // namespace

TEST_F(UpdateRig, APulledCableIsShownOnTheStatusLineWhileTheControlsStayHeld)
{
    Scenario scenario = FastScenario();
    FaultRule pull;
    pull.kind = FaultKind::Unplug;
    pull.device = DeviceSelector::Keyboard;
    pull.atRequest = 120;
    pull.backAfterMs = 3000;
    scenario.faults = {pull};
    Start(scenario);
    const auto image = PatternImage(12288, 5);
    TempFirmwareFile file(105, 0, KeyboardPid, image);

    // The first report written after the pull goes to the keyboard that came back.
    bool seen = false;
    bool held = false;
    bool closeRefused = false;
    hooked->beforeWrite = [&](const std::uint8_t*) {
        if (seen || ui.Text(IDC_STATUS) != Unplugged) return;
        seen = true;
        held = !ui.Enabled(IDC_UPDATE) && !ui.Enabled(IDC_WIRED) && !ui.Enabled(IDC_WIRELESS) &&
               logic->Phase() == DialogPhase::Updating;
        closeRefused = !logic->MayClose();  // answered Cancel
    };
    Update(file.Path(), {IDOK, IDCANCEL});

    EXPECT_TRUE(seen) << "the status line never said the keyboard was unplugged";
    EXPECT_TRUE(held);
    EXPECT_TRUE(closeRefused);
    const auto texts = ui.BoxTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].rfind("The firmware is being written. If you stop now", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Update succeeded.\n");  // no "writeFirmware error" on the way
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_TRUE(ControlsGivenBack());
}
