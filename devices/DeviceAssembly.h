#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "devices/DeviceChoice.h"
#include "emulator/Scenario.h"

class DeviceChangeSource;
class EmulatorBackend;
class HidBackend;
class TracingBackend;

// Builds the stack of backends a front end talks to: the system's HID
// devices (hidapi on Linux, SetupAPI and hid.dll on Windows) or the
// emulator, with a trace over them when one was asked for; and the source
// of device-change notices that goes with them. Every front end
// (the Qt and Win32 dialogs, the command line) chooses through this one
// place, so they cannot differ in what --emulate or CORVANE_TRACE mean.
class DeviceAssembly {
public:
    DeviceAssembly();
    ~DeviceAssembly();
    DeviceAssembly(const DeviceAssembly&) = delete;
    DeviceAssembly& operator=(const DeviceAssembly&) = delete;

    // Opens what `choice` names; false with a reason in `error` (naming the
    // file) when the scenario, the emulator state or the trace file cannot
    // be used. Call once.
    bool Open(const DeviceChoice& choice, std::string& error);

    // The backend on top of the stack; Open must have succeeded.
    HidBackend& Top();

    // Tells when devices come and go: the emulator's own notices, or the
    // system's (a udev monitor on Linux; nothing on Windows, where the
    // window receives WM_DEVICECHANGE). Open must have succeeded.
    DeviceChangeSource& DeviceChanges() { return *changes_; }

    // The emulator, when emulating (with several links: the first); else nullptr.
    EmulatorBackend* Emulator() const { return emulator_; }

    // How fast time runs for the devices: the emulator's scale, 1 for real
    // devices. Pauses of the update follow it, to stay in step.
    double TimeScale() const { return scenario_.timeScale; }

    // What names the device at `address` for its update lock, as the
    // command line names it (DeviceLockKey); after Open.
    std::string LockKey(const std::string& address) const;

    // Saves the emulated devices to the chosen state file, if there is one.
    // Callable from any thread: an update's worker saves as the update
    // ends, the front end again as it ends.
    bool SaveState(std::string& error);

private:
    bool OpenEmulator(const DeviceChoice& choice, std::string& error);

    DeviceChoice choice_;  // as opened
    std::mutex saving_;  // one save at a time: each writes the same temporary file
    std::string statePath_;
    Scenario scenario_;
    std::unique_ptr<HidBackend> devices_;
    EmulatorBackend* emulator_ = nullptr;  // devices_, when emulating
    std::unique_ptr<DeviceChangeSource> systemChanges_;
    DeviceChangeSource* changes_ = nullptr;  // the emulator or systemChanges_
    std::unique_ptr<TracingBackend> tracer_;
};

// The emulated set-up from `path`, or the built-in default scenario when it
// is empty; false with a reason naming the file in `error`.
bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error);
