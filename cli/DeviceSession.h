#pragma once
#include <memory>
#include <string>

#include "cli/GlobalOptions.h"
#include "emulator/Scenario.h"

class EmulatorBackend;
class HidBackend;
class TracingBackend;

// The devices a command talks to: real ones through the system's HID stack,
// or the built-in emulated keyboard and dongle; traced when a trace file was
// asked for.
// Nothing is opened until a command needs devices, so `info` and `pack`
// never touch the HID stack.
class DeviceSession {
public:
    explicit DeviceSession(const GlobalOptions& options);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The backend, opened on first use; nullptr with a reason in `error`
    // when the scenario, the emulator state or the trace file cannot be used.
    HidBackend* Backend(std::string& error);

    // How fast time runs for the devices: the emulator's time scale, 1 for
    // real devices. The update's own pauses follow it, so that a scaled
    // emulator and the waits for it stay in step.
    double TimeScale() const { return scenario_.timeScale; }

    // Saves the emulated devices when an emulator state file was given.
    bool Finish(std::string& error);

private:
    bool OpenEmulator(std::string& error);

    const GlobalOptions& options_;
    Scenario scenario_;
    std::unique_ptr<HidBackend> devices_;
    EmulatorBackend* emulator_ = nullptr;  // devices_, when emulating
    std::unique_ptr<TracingBackend> tracer_;
};
