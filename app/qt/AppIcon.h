#pragma once
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QSize>

// Icon 152: a keyboard key with an arrow pointing up out of it, 32 x 32
// pixels, drawn here so that the program carries no image files.
inline constexpr int AppIconSide = 32;
QIcon AppIcon();

// The same drawing, scaled to `side` x `side` pixels (the Windows icon's
// larger and smaller images are made from it).
QPixmap AppIconPixmap(int side);

// Where the icon goes in a minimized window's client area: centred, with
// odd leftovers going to the right and bottom.
QPoint MinimizedIconOrigin(QSize client, QSize icon);
