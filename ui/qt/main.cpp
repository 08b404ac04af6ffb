#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ui/qt/CUpdateApp.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CUpdateApp app;
    app.InitInstance();
    // An update worker or poll thread may still run: it is not waited for
    // and ends with the process, here, before any object it uses could be
    // destroyed.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
