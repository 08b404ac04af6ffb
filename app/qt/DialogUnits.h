#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

#include "app/qt/DialogTemplate.h"

// The dialog base units of a font in pixels: the average width of its
// letters and its character height. A dialog unit is a quarter of the first
// horizontally and an eighth of the second vertically.
struct DialogBaseUnits {
    int averageCharWidth = 0;
    int charHeight = 0;
};

// The average is taken over the 52 Latin letters rather than the font's own
// average width, which in a CJK font counts its wide ideographs and would
// make the dialog twice as wide.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Dialog units to pixels, rounded to the nearest pixel.
int HorizontalPixels(int dialogUnits, DialogBaseUnits base);
int VerticalPixels(int dialogUnits, DialogBaseUnits base);
QRect ToPixels(const DialogRect& rect, DialogBaseUnits base);
QSize ToPixels(int width, int height, DialogBaseUnits base);
