/*
 * Defines the shared atomics and resets them one by one, so a thread running meanwhile could see a
 * mix of old and new values.
 */
#include "state/ProcessState.h"

std::atomic<std::int32_t> g_updating{0};
std::atomic<ThreadHandle> g_updateThread{kNoThread};
std::atomic<ThreadHandle> g_pollThread{kNoThread};
std::atomic<std::uint8_t> g_pollRunning{0};

void ResetProcessState()
{
    g_updating = 0;
    g_updateThread = kNoThread;
    g_pollThread = kNoThread;
    g_pollRunning = 0;
}
