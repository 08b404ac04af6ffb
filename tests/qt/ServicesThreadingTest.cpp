#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "DialogHarness.h"
#include "QtServicesRig.h"

// The threading contract every window toolkit's services keep.
INSTANTIATE_SERVICES_CONTRACT(Qt, &MakeQtServicesRig);

namespace {

// The poll thread's last probe must not land after StopPolling: with the
// keyboard unlinked it would disable the button the wired route has just
// enabled for the keyboard on its cable.
TEST(StopPolling, NoLateChangeFromThePollThreadLandsAfterIt)
{
    Scenario scenario = FastScenario();
    scenario.keyboardLinked = false;
    DialogHarness dialog(scenario);
    dialog.Start();
    const std::uint32_t requestsBefore = dialog.Backend().Stats(EmulatedProduct::Dongle).requests;

    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        const std::uint32_t requests = dialog.Backend().Stats(EmulatedProduct::Dongle).requests;
        dialog.Wireless()->click();
        // The click's probe (made by the poll thread) and the poll's first
        // probe have asked the dongle, and their answer is shown.
        EXPECT_TRUE(PumpUntil([&] {
            return dialog.Backend().Stats(EmulatedProduct::Dongle).requests >= requests + 2 &&
                   !dialog.UpdateButton()->isEnabled();
        })) << "round " << round;
        dialog.Wired()->click();
        ASSERT_FALSE(dialog.Logic().Poll().HasThread());
        EXPECT_TRUE(dialog.UpdateButton()->isEnabled()) << "round " << round;
        QCoreApplication::processEvents();  // whatever is still queued lands now
        EXPECT_TRUE(dialog.UpdateButton()->isEnabled()) << "a late poll change in round " << round;
    }
    // Each round the click's probe and the poll's own first one asked the
    // dongle before the poll was stopped.
    EXPECT_GE(dialog.Backend().Stats(EmulatedProduct::Dongle).requests - requestsBefore, 2u * rounds);
}

}  // namespace
