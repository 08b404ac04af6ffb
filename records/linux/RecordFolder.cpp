/*
 * Picks the records' folder and its base from the environment; both functions give an empty string
 * when neither variable holds an absolute path.
 */
#include <cstdlib>
#include <string>

#include "records/RecordStore.h"

std::string DefaultRecordFolder()
{
    // XDG_STATE_HOME counts only when it is an absolute path, as the desktop conventions say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/corvane-keyboard-update";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.local/state/corvane-keyboard-update";
}

std::string DefaultRecordFolderBase()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return state;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    // With HOME=/home/u this is /home/u/.local, two levels above the record folder.
    return std::string(home) + "/.local";
}
