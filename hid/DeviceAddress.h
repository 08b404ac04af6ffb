#pragma once
// How the user names one attached keyboard or dongle among several.
#include <string>

struct HidInterfaceInfo;

// The device's address: the USB port it is plugged into ("1-4.2"), which
// stays the same while it stays there; the system's path of its interface
// where the system tells no port.
std::string DeviceAddress(const HidInterfaceInfo& info);

// Whether `text` can be an address: not empty, no blanks or control
// characters, at most 1024 bytes; and when it is made of digits, dashes
// and dots only, a USB port path: a bus number, a dash, then one to seven
// port numbers (1 to 255) joined by dots ("1-4", "3-1.2.4").
bool WellFormedDeviceAddress(const std::string& text);
