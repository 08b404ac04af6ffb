/*
 * Walks a fresh enumeration and stops at the first update interface that is present but closed to
 * this user, so the text names one path.
 */
#include "hid/PermissionHint.h"

#include "hid/CHid.h"
#include "hid/HidBackend.h"

std::string PermissionHint(HidBackend& backend, std::uint16_t vendorId)
{
    for (const HidInterfaceInfo& info : backend.Enumerate()) {
        // Identity is tested first, so the permission probe touches only matching interfaces.
        if (info.vendorId != vendorId || info.interfaceNumber != CHid::UpdateInterface) continue;
        if (!backend.PermissionDenied(info.path)) continue;
        return "A Corvane device is attached (" + info.path +
               "), but this user may not open it. Install the udev rule "
               "(/usr/lib/udev/rules.d/70-corvane-keyboard.rules, part of the package; see the README), "
               "then unplug the device and plug it in again.";
    }
    return {};
}
