#pragma once
#include <string>

#include "devices/DeviceChoice.h"

// What names the device at `address` on this machine for its update lock,
// for every front end alike (so the dialog and the command line exclude
// each other): the system's devices by their address, emulated ones by
// their state file too; empty for emulated devices without a state file,
// which no other process can reach, and for a device without an address.
std::string DeviceLockKey(const DeviceChoice& choice, const std::string& address);
