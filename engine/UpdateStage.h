#pragma once
#include <cstdint>

#include "protocol/Route.h"

// What an update is doing now, for the line of status under the bar.
enum class UpdateStage { Comparing, Erasing, Writing, Verifying, Restarting };

// What is being written: the dongle itself, or the keyboard (on its cable
// or through the dongle).
enum class UpdateTarget { KeyboardOnCable, KeyboardThroughDongle, Dongle };

// The target of an update through the dongle, or on the cable with a file
// for product `filePid` (its low 16 bits name it).
UpdateTarget TargetOf(Route route, std::uint32_t filePid);
