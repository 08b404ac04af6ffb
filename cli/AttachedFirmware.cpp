/*
 * Turns what is plugged in into a flat list of firmware records, in two ways. One looks up a
 * keyboard and a dongle by product ID and queries each through its own handle; the other builds on
 * ProbeAttached and keeps each device's address. In both, a keyboard linked to a dongle becomes a
 * record of its own, with the keyboard's product ID and not the dongle's.
 */
#include "cli/AttachedFirmware.h"

#include "cli/AttachedDevices.h"
#include "hid/CHid.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"

std::vector<AttachedFirmware> ProbeAttachedFirmware(HidBackend& backend)
{
    CHid hid(backend);
    std::vector<AttachedFirmware> found;
    DeviceHandle device;
    if (hid.FindDevice(device, VendorId, KeyboardPid) != 0) {
        found.push_back({"keyboard", "wired", KeyboardPid, QueryDeviceVersion(hid, device), false, ""});
        hid.CloseHandle(device);
    }
    if (hid.FindDevice(device, VendorId, DonglePid) != 0) {
        found.push_back({"dongle", "wired", DonglePid, QueryDeviceVersion(hid, device), false, ""});
        // Asked while the dongle's handle is still open, since the linked keyboard's version is
        // read through the dongle too.
        if (QueryKeyboardLink(hid, device) != 0)
            found.push_back({"keyboard", "wireless", KeyboardPid, QueryKeyboardVersion(hid, device), true, ""});
        hid.CloseHandle(device);
    }
    return found;
}

std::vector<AttachedFirmware> ProbeEveryAttachedFirmware(HidBackend& backend)
{
    CHid hid(backend);
    const std::vector<AttachedDevice> attached = ProbeAttached(hid);
    std::vector<AttachedFirmware> keyboards, dongles, linked;
    for (const AttachedDevice& device : attached) {
        // Left out altogether, so the result can be empty although something is attached.
        if (device.cannotBeOpened) continue;
        if (!device.IsDongle()) {
            keyboards.push_back({"keyboard", "wired", KeyboardPid, device.version, false, device.address});
            continue;
        }
        dongles.push_back({"dongle", "wired", DonglePid, device.version, false, device.address});
        if (device.linkedKeyboard)
            linked.push_back({"keyboard", "wireless", KeyboardPid, *device.linkedKeyboard, true, device.address});
    }
    keyboards.insert(keyboards.end(), dongles.begin(), dongles.end());
    keyboards.insert(keyboards.end(), linked.begin(), linked.end());
    return keyboards;
}
