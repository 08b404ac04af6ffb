#pragma once
#include <QIcon>
#include <QPoint>
#include <QSize>

// Icon 152: a keyboard key with an arrow pointing up out of it, 32 x 32
// pixels, drawn here so that the program carries no image files.
inline constexpr int AppIconSide = 32;
QIcon AppIcon();

// Where the icon goes in a minimized window's client area: centred, with
// odd leftovers going to the right and bottom.
QPoint MinimizedIconOrigin(QSize client, QSize icon);
