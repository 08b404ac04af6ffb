// The user's cache folder on Windows: %LOCALAPPDATA%, per user and not roaming.
#include "net/NetSettings.h"
#include "system/Environment.h"

std::string UserCacheFolder()
{
    const std::string base = EnvironmentText("LOCALAPPDATA");
    if (base.empty()) return {};
    return base + "\\corvane-keyboard-update\\cache";
}
