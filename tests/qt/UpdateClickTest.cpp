// A click on the update button returns to the event loop at once: the
// device is found and asked on a thread of the request's own, the controls
// stay disabled meanwhile, and the confirmation comes on the UI thread once
// the answers are in. A close during that wait ends without a box.
#include <gtest/gtest.h>

#include "DialogHarness.h"
#include "tests/support/FirmwareFiles.h"
#include "ModalAnswerer.h"

namespace {

bool ControlsHeld(DialogHarness& dialog)
{
    return !dialog.UpdateButton()->isEnabled() && !dialog.Wired()->isEnabled() && !dialog.Wireless()->isEnabled();
}

}  // namespace

TEST(UpdateClick, ReturnsBeforeTheDeviceIsAskedAndConfirmsOnTheUiThread)
{
    UseLocale("en_US.UTF-8");
    const TempFolder folder;
    const auto file = WriteFirmwareFile(folder, "click.dat", 101, 0x7A11, PatternImage(100, 3));
    DialogHarness dialog;
    dialog.Start();
    ASSERT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
    ModalAnswerer user;
    user.AnswerFileDialog(file);
    user.AnswerBoxes({ModalAnswerer::Answer::Cancel});

    dialog.UpdateButton()->click();
    // No event has been processed since the click: a box can only have come
    // from inside the click's handler, as when the device was asked there.
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_TRUE(ControlsHeld(dialog));

    ASSERT_TRUE(PumpUntil([&] { return user.Boxes().size() == 1; }));
    EXPECT_EQ(user.Boxes()[0].text, QString("Firmware Version:  1.01 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n"));
    ASSERT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
    EXPECT_TRUE(dialog.Wired()->isEnabled());
    EXPECT_TRUE(dialog.Wireless()->isEnabled());
    EXPECT_EQ(dialog.Logic().Outcome(), UpdateOutcome::Cancelled);
    EXPECT_EQ(dialog.Backend().OpenHandleCount(), 0u);
}

TEST(UpdateClick, AClosedWindowGetsNoBoxAndTheDeviceIsClosed)
{
    UseLocale("en_US.UTF-8");
    const TempFolder folder;
    const auto file = WriteFirmwareFile(folder, "close.dat", 101, 0x7A11, PatternImage(100, 4));
    DialogHarness dialog;
    dialog.Start();
    ASSERT_TRUE(PumpUntil([&] { return dialog.UpdateButton()->isEnabled(); }));
    ModalAnswerer user;
    user.AnswerFileDialog(file);

    dialog.UpdateButton()->click();
    dialog.Window().close();
    dialog.Logic().WaitForUpdate();  // the request's thread has asked the device and posted its answer
    PumpUntil([] { return false; }, std::chrono::milliseconds(200));  // the answer is delivered, if ever
    EXPECT_TRUE(user.Boxes().empty());
    EXPECT_EQ(dialog.Logic().Outcome(), UpdateOutcome::None);
    EXPECT_EQ(dialog.Backend().OpenHandleCount(), 0u);
}
