#pragma once
#include <string>

#include "emulator/Scenario.h"

class EmulatorBackend;

// A file in which the emulated keyboard and dongle keep their flash and
// firmware versions from one run of corvane-fw to the next, as real devices
// keep theirs between two updates. Without it every run starts from the
// scenario afresh.

// Puts the versions and flash contents saved in `path` into `scenario`.
// A missing file is a fresh start and leaves `scenario` as it is.
// False with a reason in `error` when the file exists but is not a state file.
bool LoadEmulatorState(const std::string& path, Scenario& scenario, std::string& error);

// Saves the devices' current versions and flash contents to `path`.
bool SaveEmulatorState(const std::string& path, const EmulatorBackend& emulator, std::string& error);
