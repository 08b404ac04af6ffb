/*
 * Checks the state of the update dialog's controls right after start-up and how its button reacts
 * to devices coming and going. Each test shapes a Scenario, hands it to a DialogHarness and calls
 * Start(). Later changes go through Backend(), and the test pumps events until the window has
 * caught up.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "DialogHarness.h"

namespace {

struct AttachedCase {
    const char* name;
    bool keyboard;
    bool dongle;
    bool buttonEnabled;
};

void PrintTo(const AttachedCase& c, std::ostream* out) { *out << c.name; }

class ControlsAtStart : public ::testing::TestWithParam<AttachedCase> {};

TEST_P(ControlsAtStart, WiredRouteEmptyProgressHiddenNoteAndButtonForWhatIsAttached)
{
    // The button caption below is English, so the locale is set before the harness builds the
    // services that read it.
    UseLocale("en_US.UTF-8");
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = GetParam().keyboard;
    scenario.dongle.onCable = GetParam().dongle;
    DialogHarness dialog(scenario);
    dialog.Start();

    EXPECT_TRUE(dialog.Wired()->isChecked());
    EXPECT_FALSE(dialog.Wireless()->isChecked());
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRED), 1);
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRELESS), 0);
    EXPECT_EQ(dialog.Progress()->minimum(), 0);
    EXPECT_EQ(dialog.Progress()->maximum(), 100);
    EXPECT_EQ(dialog.Progress()->value(), 0);
    // The window itself is shown by now, so this is false only because the note is hidden.
    EXPECT_FALSE(dialog.ResultNote()->isVisible());
    EXPECT_EQ(dialog.UpdateButton()->text(), QString("&USB Update"));
    EXPECT_EQ(dialog.UpdateButton()->isEnabled(), GetParam().buttonEnabled);
}

// Either device on the cable is enough to enable the button; only "Nothing" leaves it disabled.
INSTANTIATE_TEST_SUITE_P(Attached, ControlsAtStart,
                         ::testing::Values(AttachedCase{"Both", true, true, true},
                                           AttachedCase{"KeyboardOnly", true, false, true},
                                           AttachedCase{"DongleOnly", false, true, true},
                                           AttachedCase{"Nothing", false, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DeviceNotices, TheButtonFollowsTheKeyboardComingAndGoingInTheWiredRoute)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    // With the dongle away too, the button can depend on the keyboard alone.
    scenario.dongle.onCable = false;
    DialogHarness dialog(scenario);
    dialog.Start();
    // Were the button enabled already, the first wait below would succeed without any notice
    // arriving.
    ASSERT_FALSE(dialog.UpdateButton()->isEnabled());

    // The emulator raises the notice on this thread; the window takes it
    // from its event queue.
    dialog.Backend().SetOnCable(EmulatedProduct::Keyboard, true);
    EXPECT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
    dialog.Backend().SetOnCable(EmulatedProduct::Keyboard, false);
    EXPECT_TRUE(PumpUntil([&] { return !dialog.UpdateButton()->isEnabled(); }));
}

}  // namespace
