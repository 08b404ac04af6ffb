/*
 * Opens the devices on first need, as the global options say. A failed open leaves opened_ false,
 * so a later Backend call tries again and Finish saves nothing.
 */
#include "cli/DeviceSession.h"

#include "devices/DeviceLockKey.h"

HidBackend* DeviceSession::Backend(std::string& error)
{
    if (!opened_) {
        DeviceChoice choice;
        choice.emulate = options_.emulate;
        choice.scenarioPath = options_.scenarioPath;
        choice.statePath = options_.statePath;
        choice.tracePath = options_.tracePath;
        if (!devices_.Open(choice, error)) return nullptr;
        opened_ = true;
    }
    return &devices_.Top();
}

std::string DeviceSession::LockKey(const std::string& address) const
{
    // The scenario and trace paths are left out, so they play no part in the key.
    DeviceChoice choice;
    choice.emulate = options_.emulate;
    choice.statePath = options_.statePath;
    return DeviceLockKey(choice, address);
}
