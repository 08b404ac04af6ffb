// Windows: a console control handler, run on a thread of its own. Handlers
// run last-registered first: this one comes before the code-page restorer,
// which then ends the process as before when this one passes.
#include "cli/InterruptGuard.h"

#include <windows.h>

#include <cstdio>

namespace {

std::atomic<const std::atomic<bool>*> g_writing{nullptr};
std::string g_warning;
std::atomic<ULONGLONG> g_warnedAt{0};  // GetTickCount64 of the warning; 0 for never

BOOL WINAPI OnControl(DWORD event)
{
    const std::atomic<bool>* writing = g_writing.load();
    if (event != CTRL_C_EVENT || writing == nullptr || !writing->load()) return FALSE;
    const ULONGLONG now = ::GetTickCount64() + 1;  // never 0
    const ULONGLONG warnedAt = g_warnedAt.load();
    if (warnedAt != 0 && now - warnedAt <= InterruptGraceSeconds * 1000ULL) return FALSE;
    g_warnedAt = now;
    std::fputs(g_warning.c_str(), stderr);
    std::fflush(stderr);
    return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(const std::atomic<bool>& writing, std::string warning)
{
    g_warning = std::move(warning);
    g_warnedAt = 0;
    g_writing = &writing;
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptGuard::~InterruptGuard()
{
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    g_writing = nullptr;
}
