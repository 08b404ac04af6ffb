#pragma once
#include <string>

#include "net/HttpFetcher.h"

// What the fetcher is given beside the system's own settings. The installed
// programs take SystemNetSettings() from net/SystemNetSettings.cpp (none:
// the system's certificate authorities, the default limits); only test
// programs link net/TestNetSettings.cpp, which takes a test CA and short
// limits from the environment.
struct NetSettings {
    std::string extraCaFile;
    FetchLimits limits;
};

NetSettings SystemNetSettings();

// Where the tool keeps what it fetched: the user's cache folder
// ($XDG_CACHE_HOME or ~/.cache on Linux, %LOCALAPPDATA% on Windows) and
// "corvane-keyboard-update" in it (net/<platform>/CacheFolder.cpp). Empty
// when there is none.
std::string UserCacheFolder();
