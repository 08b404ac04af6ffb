#pragma once
#include <string>
#include <vector>

class EmulatorBackend;

// One line per device for tests and for a person at the board:
//   keyboard present=yes bound=yes version=0x006c requests=812 erases=10 chunk_writes=891 restarts=1 writes_seen=891
struct DeviceLine {
    std::string name;
    bool present = false;
    bool bound = false;
    unsigned writesSeen = 0;
};

// Writes the status file (beside it, then renamed over it, so that a reader
// never sees half of one). False with a reason in `error`.
bool WriteGadgetStatus(const std::string& path, const EmulatorBackend& emulator,
                       const std::vector<DeviceLine>& devices, std::string& error);
