#pragma once
#include <cstdint>

#include "protocol/Reports.h"

// Which way a framed command goes: wired, to the device on the USB cable, or
// wireless, through the dongle to the keyboard linked to it. It is the
// report's target byte.
enum class Route : std::uint8_t { Wired = TargetWired, Wireless = TargetWireless };

// The route as records and the command line name it.
inline const char* RouteWord(Route route) { return route == Route::Wireless ? "wireless" : "wired"; }
