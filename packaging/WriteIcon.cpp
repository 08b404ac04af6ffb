// Writes the application icon as a PNG for the desktop entry, from the same
// drawing the window uses, so that there is one icon and no image file to
// keep in step with it.
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>

#include "app/qt/AppIcon.h"

// usage: corvane-write-icon OUT.png [SIDE]   (SIDE in pixels, 32 when not given)
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) return 2;
    const int side = argc == 3 ? std::atoi(argv[2]) : AppIconSide;
    if (side < 1 || side > 256) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return AppIconPixmap(side).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
