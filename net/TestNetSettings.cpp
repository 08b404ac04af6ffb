// For the test programs only, never linked into an installed one: a test's
// own certificate authority and shorter waits, from the environment.
#include <cstdlib>

#include "net/NetSettings.h"

NetSettings SystemNetSettings()
{
    NetSettings settings;
    if (const char* ca = std::getenv("CORVANE_TEST_CA_FILE")) settings.extraCaFile = ca;
    if (const char* stall = std::getenv("CORVANE_TEST_STALL_SECONDS")) {
        settings.limits.stallSeconds = std::atol(stall);
        settings.limits.connectSeconds = std::atol(stall);
        settings.limits.totalSeconds = 4 * std::atol(stall);
    }
    return settings;
}
