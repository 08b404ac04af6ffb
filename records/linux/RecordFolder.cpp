#include <cstdlib>
#include <string>

#include "records/RecordStore.h"

std::string DefaultRecordFolder()
{
    // The base directory specification ignores a relative XDG_STATE_HOME.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/corvane-keyboard-update";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.local/state/corvane-keyboard-update";
}
