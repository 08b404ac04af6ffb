/*
 * Paints the program's icon with QPainter on a 32-unit grid and scales that one drawing to
 * whatever pixel size is asked for. AppIcon gathers the sizes into a single QIcon, and
 * MinimizedIconOrigin works out separately where an icon sits in a client area.
 */
#include "app/qt/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void DrawKeycap(QPainter& painter)
{
    painter.setPen(QPen(QColor(0x2b, 0x30, 0x38), 1.0));
    painter.setBrush(QColor(0x4a, 0x51, 0x5c));  // the key's sides
    painter.drawRoundedRect(QRectF(2.5, 4.5, 27, 25), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xec, 0xf1));  // the top the finger presses
    painter.drawRoundedRect(QRectF(5.5, 6, 21, 18), 3.5, 3.5);
}

void DrawUpArrow(QPainter& painter)
{
    QPainterPath arrow;
    arrow.moveTo(16, 8);
    arrow.lineTo(23, 15.5);
    arrow.lineTo(19, 15.5);
    arrow.lineTo(19, 21.5);
    arrow.lineTo(13, 21.5);
    arrow.lineTo(13, 15.5);
    arrow.lineTo(9, 15.5);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1c, 0x74, 0xd9));
    painter.drawPath(arrow);
}

}  // namespace

QPixmap AppIconPixmap(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Both drawing functions use coordinates of the 32 x 32 grid. The division is done in double:
    // side 48 gives 1.5 and side 16 gives 0.5, where integers would give 1 and 0.
    painter.scale(side / double(AppIconSide), side / double(AppIconSide));
    DrawKeycap(painter);
    DrawUpArrow(painter);
    painter.end();
    return pixmap;
}

// Each size drawn for itself, so that a dock or a 200 % title bar never
// scales up a small one.
QIcon AppIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(AppIconPixmap(side));
    return icon;
}

QPoint MinimizedIconOrigin(QSize client, QSize icon)
{
    // The + 1 rounds a half pixel up: a client 37 wide and an icon 32 wide give (5 + 1) / 2 = 3.
    return {(client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2};
}
