#pragma once
#include <string>

#include "cli/GlobalOptions.h"
#include "devices/DeviceAssembly.h"

class HidBackend;

// The devices a command talks to, as the global options chose them.
// Nothing is opened until a command needs devices, so `info` and `pack`
// never touch the HID stack.
class DeviceSession {
public:
    explicit DeviceSession(const GlobalOptions& options) : options_(options) {}

    // The backend, opened on first use; nullptr with a reason in `error`
    // when the scenario, the emulator state or the trace file cannot be used.
    HidBackend* Backend(std::string& error);
    // The devices are the built-in emulator (after Backend).
    bool Emulated() const { return devices_.Emulator() != nullptr; }

    // How fast time runs for the devices (the emulator's scale, else 1).
    double TimeScale() const { return devices_.TimeScale(); }

    // The devices as assembled (after Backend).
    DeviceAssembly& Devices() { return devices_; }
    // What names the device at `address` on this machine for its update
    // lock, as the dialog names it too (DeviceLockKey).
    std::string LockKey(const std::string& address) const;

    // Saves the emulated devices when an emulator state file was given.
    bool Finish(std::string& error) { return !opened_ || devices_.SaveState(error); }

private:
    const GlobalOptions& options_;
    DeviceAssembly devices_;
    bool opened_ = false;
};
