#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/faults/FaultSchedule.h"
#include "engine/UpdateOutcome.h"

// What one run of the campaign left behind: what the user was told, what
// the controls did, and what the emulated device holds.
struct RunRecord {
    UpdateOutcome outcome = UpdateOutcome::None;
    bool workerStarted = false;          // the user confirmed and the update ran
    std::vector<std::string> boxes;      // message box texts, in order
    std::vector<std::string> events;     // control changes and boxes, in order
    bool flashEqualsImage = false;
    std::uint32_t deviceVersion = 0;     // what the updated device runs now
    std::uint32_t reportedVersion = 0;   // what the tool was told after the restart
    bool updateButtonEnabled = false;
    bool wiredRadioEnabled = false;
    bool wirelessRadioEnabled = false;
    bool updating = false;               // an update still marked as running
    double emulatedSeconds = 0;          // from the click to the worker's end
};

// Runs one whole update of `schedule` through the dialog logic, on the
// emulator, with scripted services that answer OK and a chunk bound of 20
// (as the command line sets it). The emulator's clock and the services'
// sleeps run at `timeScale`. A run that has not ended after
// `watchdogEmulatedSeconds` prints the seed and its schedule and ends the
// process: a hung worker cannot be cleaned up after.
RunRecord RunSchedule(const FaultSchedule& schedule, double timeScale, double watchdogEmulatedSeconds);
