// The catalogue's offer on the real Qt window: the second button beside the
// update button, named by its text, next in the Tab order; gone again on the
// wireless route, with the update button back in its whole place.
#include <gtest/gtest.h>

#include <QLabel>

#include "DialogHarness.h"
#include "protocol/Products.h"

namespace {

TEST(OfferButton, StandsBesideTheUpdateButtonWhileTheCatalogueOffersAndGoesWithTheOffer)
{
    // The texts checked below are the English ones, so the locale is set before the dialog is
    // built.
    UseLocale("en_US.UTF-8");
    DialogHarness dialog;
    // The finder builds its release from the first device's own version, and 107 is shown as 1.07.
    // The file it names is not needed, because the test does not press the offer.
    dialog.Logic().SetOfferFinder([](const std::vector<DeviceVersion>& devices, const std::atomic<bool>&) {
        return std::optional<OfferedRelease>(
            OfferedRelease{KeyboardPid, devices.at(0).version, 107, "/nonexistent/keyboard.dat", "", "Notes."});
    });
    dialog.Start();
    auto* offered = static_cast<QPushButton*>(dialog.Window().Control(IDC_UPDATE_OFFERED));
    auto* status = static_cast<QLabel*>(dialog.Window().Control(IDC_STATUS));
    QPushButton* update = dialog.UpdateButton();
    // Measured before the wait for the offer: the checks compare the shared row, and later the
    // restored button, with this rectangle.
    const QRect whole = update->geometry();
    ASSERT_TRUE(PumpUntil([&] { return offered->isVisible(); }));
    EXPECT_EQ(offered->text(), "Update to 1.07");
    EXPECT_EQ(status->text(), "Firmware 1.07 is available for your keyboard (you have 1.00).");
    EXPECT_TRUE(offered->isEnabled());
    EXPECT_EQ(update->width(), offered->width());
    EXPECT_EQ(update->geometry().left(), whole.left());
    EXPECT_LT(update->geometry().right(), offered->geometry().left());
    EXPECT_NEAR(offered->geometry().right(), whole.right(), 1) << "dialog units round to pixels apart";
    EXPECT_EQ(offered->geometry().top(), whole.top());
    EXPECT_TRUE(offered->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(update->nextInFocusChain(), offered) << "Tab goes from the update button to the offer";

    dialog.Wireless()->click();
    // The hiding is awaited with events running, and the geometry is read only after it.
    ASSERT_TRUE(PumpUntil([&] { return !offered->isVisible(); }));
    EXPECT_EQ(update->geometry(), whole);
    EXPECT_EQ(status->text(), "");
}

TEST(OfferButton, IsNotThereWithoutAnOffer)
{
    DialogHarness dialog;
    dialog.Start();
    // The control exists without an offer too and is merely hidden, so a null pointer here would
    // be a different failure from a visible button.
    QWidget* offered = dialog.Window().Control(IDC_UPDATE_OFFERED);
    ASSERT_NE(offered, nullptr);
    EXPECT_FALSE(offered->isVisible());
    // The margin on the right equals the one on the left: at x 10 in a window 300 wide, the button
    // is 280 wide.
    EXPECT_EQ(dialog.UpdateButton()->width(), dialog.Window().width() - 2 * dialog.UpdateButton()->x())
        << "the update button keeps its whole place";
}

}  // namespace
