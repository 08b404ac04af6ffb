// Windows: a console control handler, run on a thread of its own. Handlers
// run last-registered first: this one comes before the code-page restorer,
// which then ends the process as before when this one passes.
#include "cli/InterruptGuard.h"

#include <windows.h>

#include <cstdio>

namespace {

std::atomic<const std::atomic<DialogPhase>*> g_phase{nullptr};
std::string g_warning;
std::atomic<ULONGLONG> g_warnedAt{0};  // GetTickCount64 of the warning; 0 for never

BOOL WINAPI OnControl(DWORD event)
{
    const std::atomic<DialogPhase>* phase = g_phase.load();
    if (event != CTRL_C_EVENT || phase == nullptr || phase->load() != DialogPhase::Updating) return FALSE;
    const ULONGLONG now = ::GetTickCount64() + 1;  // never 0
    const ULONGLONG warnedAt = g_warnedAt.load();
    if (warnedAt != 0 && now - warnedAt <= InterruptGraceSeconds * 1000ULL) return FALSE;
    g_warnedAt = now;
    std::fputs(g_warning.c_str(), stderr);
    std::fflush(stderr);
    return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(const std::atomic<DialogPhase>& phase, std::string warning)
{
    g_warning = std::move(warning);
    g_warnedAt = 0;
    g_phase = &phase;
    ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptGuard::~InterruptGuard()
{
    ::SetConsoleCtrlHandler(OnControl, FALSE);
    g_phase = nullptr;
}
