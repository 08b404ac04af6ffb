// The user's cache folder on Linux: $XDG_CACHE_HOME, else ~/.cache.
#include "net/NetSettings.h"
#include "system/Environment.h"

std::string UserCacheFolder()
{
    std::string base = EnvironmentText("XDG_CACHE_HOME");
    if (base.empty() || base.front() != '/') {  // a relative one is to be ignored
        const std::string home = EnvironmentText("HOME");
        if (home.empty()) return {};
        base = home + "/.cache";
    }
    return base + "/corvane-keyboard-update";
}
