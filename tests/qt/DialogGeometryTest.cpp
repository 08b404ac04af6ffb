/*
 * Checks where things land in pixels: the conversion from dialog units, the origin of the
 * minimized icon, and the real window built from both. The first two are plain calculations with
 * worked values. The window tests start a DialogHarness and compute what they expect from the
 * window's own font, so they hold whatever font the machine has.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QImage>
#include <QPixmap>
#include <QRegion>

#include "DialogHarness.h"
#include "app/qt/AppIcon.h"
#include "app/qt/DialogUnits.h"

namespace {

// One conversion: a rectangle in dialog units, the font's average character width and height in
// pixels, and the expected pixel rectangle.
struct UnitsCase {
    DialogBaseUnits base;
    DialogRect rect;
    QRect pixels;
};

void PrintTo(const UnitsCase& c, std::ostream* out)
{
    *out << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height << " at " << c.base.averageCharWidth
         << "x" << c.base.charHeight;
}

class DialogUnitConversion : public ::testing::TestWithParam<UnitsCase> {};

// A horizontal unit is a quarter of the character width and a vertical one an eighth of its
// height. At 6 x 12, x = 7 gives 7 * 6 / 4 = 10.5, which becomes 11, and y = 123 gives 184.5,
// which becomes 185. At 7 x 15, x = 171 gives 299.25, which becomes 299. Halves therefore go up,
// and position and size are rounded separately.
TEST_P(DialogUnitConversion, RoundsToTheNearestPixel)
{
    EXPECT_EQ(ToPixels(GetParam().rect, GetParam().base), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, DialogUnitConversion,
    ::testing::Values(
        // 宋体 9 pt on a 96 dpi screen: 6 x 12 pixels.
        UnitsCase{{6, 12}, {0, 0, 311, 154}, QRect(0, 0, 467, 231)},
        UnitsCase{{6, 12}, {7, 123, 297, 22}, QRect(11, 185, 446, 33)},
        UnitsCase{{7, 15}, {171, 109, 133, 10}, QRect(299, 204, 233, 19)},
        UnitsCase{{8, 16}, {59, 109, 85, 12}, QRect(118, 218, 170, 24)}));

// The values agree with (window - icon + 1) / 2, truncated toward zero. For 467 x 231 that is 436
// / 2 = 218 and 200 / 2 = 100. For a height of 28 it is -3 / 2 = -1: a window lower than its icon
// gets a negative origin, where rounding down would give -2.
TEST(MinimizedIcon, IsCentredInIntegerArithmetic)
{
    EXPECT_EQ(MinimizedIconOrigin(QSize(160, 28), QSize(32, 32)), QPoint(64, -1));
    EXPECT_EQ(MinimizedIconOrigin(QSize(467, 231), QSize(32, 32)), QPoint(218, 100));
    EXPECT_EQ(MinimizedIconOrigin(QSize(33, 33), QSize(32, 32)), QPoint(1, 1));
}

TEST(DialogWindow, IsAFixedDialogWithTheButtonAndTheCheckedRadioAsTabStops)
{
    DialogHarness dialog;
    dialog.Start();
    UpdateDialog& window = dialog.Window();

    const DialogBaseUnits base = BaseUnitsOf(window.font());
    // The status line ends at unit 150 + 10 = 160, so a height of 164 leaves 4 units below it.
    EXPECT_EQ(window.size(), ToPixels(311, 164, base));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "no resizing";
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.UpdateButton()->geometry(), ToPixels(DialogRect{7, 123, 297, 22}, base));

    // The other controls keep their places; the status line is below them.
    EXPECT_EQ(dialog.Progress()->geometry(), ToPixels(DialogRect{7, 7, 297, 14}, base));
    EXPECT_EQ(dialog.Steps()->geometry(), ToPixels(DialogRect{7, 25, 297, 79}, base));
    EXPECT_EQ(dialog.Wired()->geometry(), ToPixels(DialogRect{7, 109, 161, 10}, base));
    EXPECT_EQ(dialog.Wireless()->geometry(), ToPixels(DialogRect{171, 109, 133, 10}, base));
    EXPECT_EQ(window.Control(IDC_STATUS)->geometry(), ToPixels(DialogRect{7, 150, 297, 10}, base));

    // The unchecked radio belongs in this list: Tab stops once in the radio group, at the checked
    // button.
    for (QWidget* control : {static_cast<QWidget*>(dialog.Progress()), static_cast<QWidget*>(dialog.Steps()),
                             static_cast<QWidget*>(dialog.ResultNote()), static_cast<QWidget*>(dialog.Wireless()),
                             window.Control(IDC_STATUS)})
        EXPECT_FALSE(control->focusPolicy() & Qt::TabFocus) << control->metaObject()->className();
    EXPECT_TRUE(dialog.UpdateButton()->focusPolicy() & Qt::TabFocus);
    EXPECT_TRUE(dialog.Wired()->focusPolicy() & Qt::TabFocus) << "the checked radio";

    // One group: checking one radio clears the other.
    dialog.Wireless()->setChecked(true);
    EXPECT_FALSE(dialog.Wired()->isChecked());
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRED), 0);
    EXPECT_EQ(dialog.Services().RadioState(IDC_WIRELESS), 1);

    for (int side : {16, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(side, side))) << side;
}

TEST(DialogWindow, MinimizedItPaintsItsIconInTheMiddle)
{
    DialogHarness dialog;
    dialog.Start();
    UpdateDialog& window = dialog.Window();
    window.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window.isMinimized());

    // The window alone: a minimized window shows no controls.
    QImage painted(window.size(), QImage::Format_ARGB32);
    // DrawWindowBackground without DrawChildren keeps the child controls out of the picture, so
    // they cannot cover the icon.
    window.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QImage icon = window.windowIcon().pixmap(32, 32).toImage();
    const QPoint origin = MinimizedIconOrigin(window.size(), QSize(32, 32));
    // The arrow's blue, where the icon has it, and the window's plain
    // background elsewhere.
    const QPoint arrow(16, 14);
    // The same pixel is compared in both images, shifted by the icon's origin in the window.
    EXPECT_EQ(painted.pixelColor(origin + arrow), icon.pixelColor(arrow));
    EXPECT_EQ(painted.pixelColor(2, 2), window.palette().window().color());
}

}  // namespace
