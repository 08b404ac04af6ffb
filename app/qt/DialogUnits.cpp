/*
 * Turns the template's dialog units into pixels, using a font's measured letter width and height.
 * All the arithmetic is in integers, and position and size are each rounded by themselves.
 */
#include "app/qt/DialogUnits.h"

#include <QFontMetrics>

namespace {

// value * numerator / denominator, rounded half away from zero; every value
// here is positive.
int ScaleRounded(int value, int numerator, int denominator)
{
    // Doubling both sides lets the added denominator count as one half: 2 units at a character
    // width of 7 are 3.5 pixels, and (2 * 2 * 7 + 4) / 8 gives 4.
    return (2 * value * numerator + denominator) / (2 * denominator);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return {ScaleRounded(letters, 1, 52), metrics.height()};
}

int HorizontalPixels(int dialogUnits, DialogBaseUnits base)
{
    return ScaleRounded(dialogUnits, base.averageCharWidth, 4);
}

int VerticalPixels(int dialogUnits, DialogBaseUnits base)
{
    return ScaleRounded(dialogUnits, base.charHeight, 8);
}

QRect ToPixels(const DialogRect& rect, DialogBaseUnits base)
{
    return {HorizontalPixels(rect.x, base), VerticalPixels(rect.y, base), HorizontalPixels(rect.width, base),
            VerticalPixels(rect.height, base)};
}

QSize ToPixels(int width, int height, DialogBaseUnits base)
{
    return {HorizontalPixels(width, base), VerticalPixels(height, base)};
}
