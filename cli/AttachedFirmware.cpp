#include "cli/AttachedFirmware.h"

#include "hid/CHid.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"

std::vector<AttachedFirmware> ProbeAttachedFirmware(HidBackend& backend)
{
    CHid hid(backend);
    std::vector<AttachedFirmware> found;
    DeviceHandle device;
    if (hid.FindDevice(device, VendorId, KeyboardPid) != 0) {
        found.push_back({"keyboard", "wired", KeyboardPid, QueryDeviceVersion(hid, device), false});
        hid.CloseHandle(device);
    }
    if (hid.FindDevice(device, VendorId, DonglePid) != 0) {
        found.push_back({"dongle", "wired", DonglePid, QueryDeviceVersion(hid, device), false});
        if (QueryKeyboardLink(hid, device) != 0)
            found.push_back({"keyboard", "wireless", KeyboardPid, QueryKeyboardVersion(hid, device), true});
        hid.CloseHandle(device);
    }
    return found;
}
