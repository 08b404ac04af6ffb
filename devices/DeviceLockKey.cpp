#include "devices/DeviceLockKey.h"

#include "system/AbsolutePath.h"

std::string DeviceLockKey(const DeviceChoice& choice, const std::string& address)
{
    if (address.empty()) return {};  // nothing tells this device from another
    if (!choice.emulate) return "usb:" + address;
    if (choice.statePath.empty()) return {};
    // Absolute: two processes started in different folders name one file alike.
    return "emulated:" + AbsolutePath(choice.statePath) + ":" + address;
}
