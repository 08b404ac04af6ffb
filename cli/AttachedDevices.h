#pragma once
// The keyboards and dongles attached now, each asked for its firmware: what
// `list` prints, and what `update` shows when the device meant is unclear.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/HidBackend.h"

class CHid;

struct AttachedDevice {
    HidInterfaceInfo info;                          // its update interface
    std::string address;                            // DeviceAddress(info)
    bool cannotBeOpened = false;                    // listed, but this user may not open it
    std::uint32_t version = 0;                      // 0 also when it did not answer
    std::optional<std::uint32_t> linkedKeyboard;    // dongle only: the linked keyboard's version

    bool IsDongle() const;
};

// Every attached keyboard and dongle in enumeration order, each opened
// once, asked and closed. A device that cannot be opened for another reason
// than this user's rights is left out, as a search passes it over.
std::vector<AttachedDevice> ProbeAttached(CHid& hid);

// One line per device: "keyboard  4b3d:7a11  1-4.2  serial KB-0001  firmware
// 1.04" (the serial only where the device reports one), a dongle's line
// ending as `list` always has ("..., keyboard linked with firmware 1.04").
std::string AttachedLine(const AttachedDevice& device);

// What the device runs: "firmware 1.04", for a dongle followed by its link
// (", no keyboard linked"), or "cannot be opened".
std::string FirmwareText(const AttachedDevice& device);

// Every device's line, each ending in a newline; "" for none.
std::string AttachedLines(const std::vector<AttachedDevice>& devices);
