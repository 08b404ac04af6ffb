#include "system/DeviceLock.h"

#include <cstdint>
#include <cstdio>

std::string DeviceLockName(const std::string& deviceKey)
{
    std::string name = "corvane-fw-";
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the raw key
    for (const char c : deviceKey) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_';
        if (name.size() < 64) name += plain ? c : '_';
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    return name + suffix;
}
