#include "app/win32/WindowsHeaders.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/DialogCommandLine.h"
#include "system/win32/WideText.h"
#include "app/win32/CUpdateApp.h"
#include "app/win32/OwnedBoxes.h"

namespace {

std::vector<std::string> Arguments()
{
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromWide(words[i]));
    ::LocalFree(words);
    return args;
}

// A window program has no console of its own: the text goes to the console
// it was started from, or into a box when there is none.
void Tell(const std::string& text, MessageKind kind)
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        const std::wstring wide = WideFromUtf8("\n" + text);
        DWORD written = 0;
        ::WriteConsoleW(::GetStdHandle(STD_OUTPUT_HANDLE), wide.c_str(), static_cast<DWORD>(wide.size()), &written,
                        nullptr);
        return;
    }
    ShowMessageBox(nullptr, WideFromUtf8(text), ApplicationName(), MsgButtons::Ok, kind);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const DialogCommandLine line = ParseDialogCommandLine(Arguments());
    switch (line.action) {
    case DialogCommandLine::Action::Help: Tell(DialogHelp(), MessageKind::Information); return EXIT_SUCCESS;
    case DialogCommandLine::Action::Version:
        Tell(std::string("corvane-update ") + CORVANE_VERSION + "\n", MessageKind::Information);
        return EXIT_SUCCESS;
    case DialogCommandLine::Action::Error:
        Tell("corvane-update: " + line.error + "\n(corvane-update --help tells how to use it)\n", MessageKind::Warning);
        return 2;
    case DialogCommandLine::Action::Run: break;
    }
    // COM on the UI thread, for the file dialog and the controls' accessible
    // descriptions (ControlDescription).
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Lives until the process ends: see CUpdateApp.
    static CUpdateApp* app = new CUpdateApp(instance, line.devices);
    app->InitInstance();
    // An update worker or poll thread may still run: it is not waited for
    // and ends with the process, here, before any object it uses could be
    // destroyed.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
