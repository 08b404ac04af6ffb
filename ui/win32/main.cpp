#include "ui/win32/WindowsHeaders.h"

#include <cstdio>
#include <cstdlib>

#include "ui/win32/CUpdateApp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // Lives until the process ends: see CUpdateApp.
    static CUpdateApp* app = new CUpdateApp(instance);
    app->InitInstance();
    // An update worker or poll thread may still run: it is not waited for
    // and ends with the process, here, before any object it uses could be
    // destroyed.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
