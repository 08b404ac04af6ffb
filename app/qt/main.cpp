#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "devices/DialogCommandLine.h"
#include "app/qt/CUpdateApp.h"

namespace {

std::vector<std::string> Arguments(int argc, char* argv[])
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// --help and --version answer without a window, so without a display: they
// are looked for before Qt opens one.
bool AnsweredWithoutWindow(const DialogCommandLine& line)
{
    if (line.action == DialogCommandLine::Action::Help) std::fputs(DialogHelp().c_str(), stdout);
    else if (line.action == DialogCommandLine::Action::Version) std::printf("corvane-update %s\n", CORVANE_VERSION);
    else return false;
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The command line is the dialog's own, read before any display is
    // opened; Qt is set up through its environment (QT_QPA_PLATFORM...).
    const DialogCommandLine line = ParseDialogCommandLine(Arguments(argc, argv));
    if (AnsweredWithoutWindow(line)) return EXIT_SUCCESS;
    if (line.action == DialogCommandLine::Action::Error) {
        std::fprintf(stderr, "corvane-update: %s\n(corvane-update --help tells how to use it)\n", line.error.c_str());
        return 2;
    }
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // The Wayland app id, which docks match with the desktop entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.KeyboardUpdate"));
    CUpdateApp app(line.devices);
    app.InitInstance();
    // An update worker or poll thread may still run: it is not waited for
    // and ends with the process, here, before any object it uses could be
    // destroyed.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
