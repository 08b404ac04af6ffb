#pragma once
#include <memory>
#include <string>

#include "emulator/Scenario.h"
#include "hid/HidBackend.h"
#include "hid/TracingBackend.h"

// The emulated set-up: the file CORVANE_SCENARIO names, else the built-in
// emulator/scenarios/default.scn, read as the command line reads them.
// False with a reason in `error` when the file cannot be read or parsed.
bool EmulatorScenarioFromEnvironment(Scenario& scenario, std::string& error);

// The devices the dialog talks to, and the trace over them when one was
// asked for.
struct ChosenBackend {
    std::unique_ptr<HidBackend> devices;     // hidapi, or the emulator
    std::unique_ptr<TracingBackend> tracer;  // wraps `devices`

    HidBackend& Top() const { return tracer ? *tracer : *devices; }
};

// The devices the environment asks for: the emulated keyboard and dongle
// when CORVANE_HID is "emulator", the real ones through hidapi otherwise;
// traced into the file CORVANE_TRACE names. False with a reason in `error`
// when the scenario or the trace file cannot be used.
bool BackendFromEnvironment(ChosenBackend& chosen, std::string& error);
