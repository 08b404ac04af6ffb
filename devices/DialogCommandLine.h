#pragma once
#include <string>
#include <vector>

#include "devices/DeviceChoice.h"

// What the dialog's own command line asks for: run the window on the
// chosen devices, or only print the help or the version (no window, no
// display needed), or refuse with a one-line reason.
struct DialogCommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    DeviceChoice devices;  // the environment's choice, with the options over it
    std::string error;
};

// Reads corvane-update's arguments (without the program's name):
// --help/-h, --version, --emulate[=SCENARIO], --emulator-state FILE (or
// =FILE). The environment (CORVANE_HID, CORVANE_SCENARIO, CORVANE_TRACE)
// is read first; the options win over it.
DialogCommandLine ParseDialogCommandLine(const std::vector<std::string>& args);

// The help that --help prints.
std::string DialogHelp();
