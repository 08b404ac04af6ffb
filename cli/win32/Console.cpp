// Windows: the console gets UTF-8, arguments come from the wide command line,
// and "a terminal" is a console (a file or NUL is not, though the C runtime's
// isatty says yes to NUL).
#include "cli/Console.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <stdlib.h>

#include "system/win32/WideText.h"

namespace {

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

void PrepareConsole()
{
    _fmode = _O_BINARY;  // files hold the bytes we write, as on Linux (`pack`, traces)
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
}

std::vector<std::string> CommandLineArguments(int, char**)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
    if (wide != nullptr) ::LocalFree(wide);
    return args;
}

bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StderrIsTerminal() { return IsConsole(STD_ERROR_HANDLE); }

std::uint16_t UserUiLanguage() { return ::GetUserDefaultUILanguage(); }
