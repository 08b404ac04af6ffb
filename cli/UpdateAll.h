#pragma once
// `update --all`: every attached device the file is for, all at once, each
// through a dialog logic, a handle, a thread and a record of its own.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assembly/UpdateAssembly.h"
#include "cli/TerminalServices.h"
#include "hid/HidBackend.h"

class CUpdateDlg;

struct EveryDeviceUpdate {
    std::vector<HidInterfaceInfo> devices;  // on the cable, in enumeration order
    // Devices the file is for that already run its version or a newer one
    // (update --latest): left alone, shown in the table as nothing to do.
    std::vector<HidInterfaceInfo> upToDate;
    std::uint16_t cableProduct = 0;
    bool wireless = false;
    TerminalSettings settings;              // as for one device
    UpdateAssemblyOptions options;
    std::function<void(CUpdateDlg&)> prepare;  // trust and signature, as for one device
    // The device's update lock key; empty: no other process can reach it.
    std::function<std::string(const std::string& address)> lockKey;
};

// Asks once for all (--yes, or y/N on a terminal), then updates them side by
// side: none waits for another, and one's failure, pull or refusal leaves
// the others going. Progress and messages come a line at a time, each
// starting with its device's address; at the end a table (address, version
// before, after, outcome). A device another update is writing into is left
// alone and shown so; one of `upToDate` is not asked and counts as done.
// ExitDone only when every one now runs the file's version (or, of
// `upToDate`, its own); ExitCancelled when the question was answered no; else
// ExitUpdateFailed.
int UpdateEveryDevice(HidBackend& system, const EveryDeviceUpdate& run);
