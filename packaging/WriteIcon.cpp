// Writes the application icon as a PNG for the desktop entry, from the same
// drawing the window uses, so that there is one icon and no image file to
// keep in step with it.
#include <QGuiApplication>
#include <QPixmap>

#include "ui/qt/AppIcon.h"

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return AppIcon().pixmap(AppIconSide, AppIconSide).save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
