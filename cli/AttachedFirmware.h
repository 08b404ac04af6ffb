#pragma once
#include <cstdint>
#include <string>
#include <vector>

class HidBackend;

// A device the tool could update, with the firmware it reports: the
// keyboard and the dongle on the cable, and the keyboard linked to the dongle.
struct AttachedFirmware {
    const char* name;      // "keyboard", "dongle"
    const char* route;     // "wired", "wireless"
    std::uint16_t product; // its USB product ID (a release's `product`)
    std::uint32_t version; // its version word; 0 when it did not answer
    bool wireless;
    std::string address;   // its port ("1-4.2"; on the wireless route the dongle's); "" from ProbeAttachedFirmware
};

// Asks each device found for its version (read-only queries; nothing is written).
std::vector<AttachedFirmware> ProbeAttachedFirmware(HidBackend& backend);

// Every device on the bus, each with its address: the keyboards on the
// cable, then the dongles, then the keyboards linked to them (read-only).
std::vector<AttachedFirmware> ProbeEveryAttachedFirmware(HidBackend& backend);
