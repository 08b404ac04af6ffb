#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What one f_hid function of the gadget announces to the host.
struct HidFunctionShape {
    std::uint8_t subclass = 0;   // 1: boot interface
    std::uint8_t protocol = 0;   // 1: keyboard
    std::size_t reportLength = 0;  // the largest report, report ID included
    std::vector<std::uint8_t> reportDescriptor;
};

// Interface 2: the vendor collection that carries the update protocol. Report
// 0x81 goes out and report 2 comes in, 63 data bytes each, so that a report
// with its ID fills one 64-byte full-speed interrupt packet.
HidFunctionShape VendorUpdateFunction();

// Interface 0: a plain boot keyboard, as the real products show first. It
// never sends a key; it is there so that the host sees the same composite.
HidFunctionShape BootKeyboardFunction();
