#pragma once
#include <cstdint>

#include "hid/DeviceHandle.h"
#include "protocol/Reports.h"

class CHid;

// The three short queries. Each makes at most 5 attempts (dropping reports
// already waiting before each write) and returns its result field from the
// first reply that carries its own query code; 0 when none came or the
// handle is kNoDevice. 0 cannot be told apart from a device answering 0.

// Version of the device on the cable (keyboard or dongle), versionWord form.
std::uint32_t QueryDeviceVersion(CHid& hid, DeviceHandle device);
// Version of the keyboard linked to the dongle, versionWord form.
std::uint32_t QueryKeyboardVersion(CHid& hid, DeviceHandle dongle);
// Nonzero while the keyboard is linked to the dongle.
std::uint32_t QueryKeyboardLink(CHid& hid, DeviceHandle dongle);

inline constexpr int QueryAttempts = 5;

// The request bytes of each query (for tests and the emulator).
Report DeviceVersionRequest();
Report KeyboardVersionRequest();
Report KeyboardLinkRequest();
