// Linux: a SIGINT handler. It only reads an atomic flag, reads the
// monotonic clock and writes to stderr: all safe in a signal handler.
#include "cli/InterruptGuard.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

const std::atomic<DialogPhase>* g_phase = nullptr;
std::string g_warning;
struct sigaction g_previous {};
volatile sig_atomic_t g_warnedAt = 0;  // seconds on the monotonic clock; 0 for never

sig_atomic_t MonotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<sig_atomic_t>(now.tv_sec) + 1;  // never 0
}

// Ends the process the way an unhandled Ctrl+C does.
void EndAsBefore()
{
    ::sigaction(SIGINT, &g_previous, nullptr);
    ::raise(SIGINT);
}

void OnInterrupt(int)
{
    if (g_phase == nullptr || g_phase->load() != DialogPhase::Updating) {
        EndAsBefore();
        return;
    }
    const sig_atomic_t now = MonotonicSeconds();
    if (g_warnedAt != 0 && now - g_warnedAt <= static_cast<sig_atomic_t>(InterruptGraceSeconds)) {
        EndAsBefore();
        return;
    }
    g_warnedAt = now;
    const ssize_t written = ::write(STDERR_FILENO, g_warning.data(), g_warning.size());
    static_cast<void>(written);  // nothing more can be done about a lost warning
}

}  // namespace

InterruptGuard::InterruptGuard(const std::atomic<DialogPhase>& phase, std::string warning)
{
    g_phase = &phase;
    g_warning = std::move(warning);
    g_warnedAt = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &g_previous);
}

InterruptGuard::~InterruptGuard()
{
    ::sigaction(SIGINT, &g_previous, nullptr);
    g_phase = nullptr;
}
