#pragma once
#include <cstdint>

#include "protocol/Route.h"

// What an update is doing now, for the line of status under the bar.
// Unplugged: the device being written left the bus, and the update waits
// for it to be plugged in again.
enum class UpdateStage { Comparing, Erasing, Writing, Verifying, Restarting, Unplugged };

// What is being written: the dongle itself, or the keyboard (on its cable
// or through the dongle).
enum class UpdateTarget { KeyboardOnCable, KeyboardThroughDongle, Dongle };

// The target of an update through the dongle, or on the cable with a file
// for product `filePid` (its low 16 bits name it).
UpdateTarget TargetOf(Route route, std::uint32_t filePid);

// Whether the device on the cable (the one that can be unplugged) is the
// dongle: it is for the dongle itself and for the keyboard through it.
bool CableDeviceIsDongle(UpdateTarget target);
