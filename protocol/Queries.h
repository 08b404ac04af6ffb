#pragma once
#include <cstdint>
#include <optional>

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

// The same two version queries, telling "no answer" (nullopt) apart from a
// device that answers 0: a device that is listed again after a restart may
// not answer yet.
std::optional<std::uint32_t> AskDeviceVersion(CHid& hid, DeviceHandle device);
std::optional<std::uint32_t> AskKeyboardVersion(CHid& hid, DeviceHandle dongle);

inline constexpr int QueryAttempts = 5;

// The request bytes of each query (for tests and the emulator).
Report DeviceVersionRequest();
Report KeyboardVersionRequest();
Report KeyboardLinkRequest();
