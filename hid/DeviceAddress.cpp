/*
 * Picks the string that names a device and checks whether typed text could be such a name.
 * DeviceAddress prefers the port and falls back to the path, so WellFormedDeviceAddress has to
 * accept both forms.
 */
#include "hid/DeviceAddress.h"

#include <string_view>

#include "hid/HidBackend.h"

namespace {

// A decimal number from `low` to `high`, without a leading zero.
bool NumberIn(std::string_view digits, unsigned low, unsigned high)
{
    // Three digits at most keep the value under 1000, so the sum cannot overflow.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits.front() == '0')) return false;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= low && value <= high;
}

bool UsbPortPath(std::string_view text)
{
    const auto dash = text.find('-');
    if (dash == std::string_view::npos || !NumberIn(text.substr(0, dash), 1, 999)) return false;
    std::string_view ports = text.substr(dash + 1);
    for (int depth = 1; depth <= 7; ++depth) {
        const auto dot = ports.find('.');
        // Without a dot, substr takes the whole rest. "1-4.2" checks 4, then 2; "1-4." leaves an
        // empty piece and fails.
        if (!NumberIn(ports.substr(0, dot), 1, 255)) return false;
        if (dot == std::string_view::npos) return true;
        ports = ports.substr(dot + 1);
    }
    return false;  // deeper than USB's tiers allow
}

}  // namespace

std::string DeviceAddress(const HidInterfaceInfo& info) { return info.port.empty() ? info.path : info.port; }

bool WellFormedDeviceAddress(const std::string& text)
{
    if (text.empty() || text.size() > 1024) return false;
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative where char is signed.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    if (text.find_first_not_of("0123456789-.") == std::string::npos) return UsbPortPath(text);
    return true;
}
