#pragma once
#include <string>

// Which devices a front end talks to, as its user asked for them.
struct DeviceChoice {
    bool emulate = false;      // the built-in emulated keyboard and dongle, not real devices
    std::string scenarioPath;  // the emulated set-up; empty: emulator/scenarios/default.scn
    std::string statePath;     // where the emulated devices keep their flash between runs; empty: nowhere
    std::string tracePath;     // every report written and read is appended here; empty: no trace
};

// The environment variables that choose the devices for either front end.
inline constexpr const char* HidEnvironmentVariable = "CORVANE_HID";  // "emulator"
inline constexpr const char* ScenarioEnvironmentVariable = "CORVANE_SCENARIO";
inline constexpr const char* TraceEnvironmentVariable = "CORVANE_TRACE";

// The dialog's choice: the emulator when CORVANE_HID is "emulator", with the
// scenario file CORVANE_SCENARIO names; traced into CORVANE_TRACE's file.
DeviceChoice DeviceChoiceFromEnvironment();
