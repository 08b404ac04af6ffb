#pragma once
#include <cstdint>

// The USB identities of the devices this tool updates.
inline constexpr std::uint16_t VendorId = 0x4B3D;     // every device
inline constexpr std::uint16_t KeyboardPid = 0x7A11;  // the keyboard on its cable
inline constexpr std::uint16_t DonglePid = 0x7A17;    // the 2.4 GHz receiver

// The product IDs the wired route probes, in this order: the keyboard on
// its cable, then the dongle.
inline constexpr std::uint16_t WiredPids[2] = {KeyboardPid, DonglePid};
