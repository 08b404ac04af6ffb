// Windows: the console gets UTF-8 while we run and its own code pages back
// when we end, arguments come from the wide command line,
// and "a terminal" is a console (a file or NUL is not, though the C runtime's
// isatty says yes to NUL).
#include "cli/Console.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "system/win32/WideText.h"

namespace {

bool IsConsole(DWORD which)
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

// The console's code pages before ours (0: no console). The console is
// shared with the shell that started us and outlives us: it gets them back.
UINT g_outputCodePage = 0;
UINT g_inputCodePage = 0;
std::terminate_handler g_previousTerminate = nullptr;

// Our UTF-8 text still buffered goes out while the console still takes it.
void RestoreCodePages()
{
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_outputCodePage != 0) ::SetConsoleOutputCP(g_outputCodePage);
    if (g_inputCodePage != 0) ::SetConsoleCP(g_inputCodePage);
}

// Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown: the default
// handling (which ends the process without running atexit) comes next.
BOOL WINAPI OnConsoleEnding(DWORD)
{
    RestoreCodePages();
    return FALSE;
}

[[noreturn]] void OnTerminate()
{
    RestoreCodePages();
    if (g_previousTerminate != nullptr) g_previousTerminate();
    std::abort();
}

}  // namespace

void PrepareConsole()
{
    _fmode = _O_BINARY;  // files hold the bytes we write, as on Linux (`pack`, traces)
    g_outputCodePage = ::GetConsoleOutputCP();
    g_inputCodePage = ::GetConsoleCP();
    // Every way out: the end of main and exit(), the console's own ends, an
    // exception nobody caught.
    std::atexit(RestoreCodePages);
    ::SetConsoleCtrlHandler(OnConsoleEnding, TRUE);
    g_previousTerminate = std::set_terminate(OnTerminate);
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
