/*
 * Finds the attached keyboards and dongles, asks each for its firmware and turns the answers into
 * text lines. ProbeAttached does all the talking to devices and closes each handle before it opens
 * the next. The text functions work from the collected AttachedDevice records alone, so they can
 * be called after the devices are gone.
 */
#include "cli/AttachedDevices.h"

#include <cstdio>

#include "cli/PrintableText.h"
#include "cli/VersionWords.h"
#include "hid/CHid.h"
#include "hid/DeviceAddress.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"

bool AttachedDevice::IsDongle() const { return info.productId == DonglePid; }

std::vector<AttachedDevice> ProbeAttached(CHid& hid)
{
    std::vector<AttachedDevice> found;
    for (const HidInterfaceInfo& info : hid.ListDevices(VendorId, 0)) {
        if (info.productId != KeyboardPid && info.productId != DonglePid) continue;
        AttachedDevice device;
        device.info = info;
        device.address = DeviceAddress(info);
        DeviceHandle handle;
        if (hid.OpenListed(handle, info) == 0) {
            // Skips a device that failed to open for some other reason, for instance one unplugged
            // since it was listed. One barred by permissions is kept, so the user sees that it is
            // there.
            if (!hid.Backend().PermissionDenied(info.path)) continue;
            device.cannotBeOpened = true;
            found.push_back(std::move(device));
            continue;
        }
        device.version = QueryDeviceVersion(hid, handle);
        // The version is asked for only when a link is reported. An unset linkedKeyboard therefore
        // means no link, while a set value of 0 means a linked keyboard whose version is not
        // known.
        if (device.IsDongle() && QueryKeyboardLink(hid, handle) != 0)
            device.linkedKeyboard = QueryKeyboardVersion(hid, handle);
        hid.CloseHandle(handle);
        found.push_back(std::move(device));
    }
    return found;
}

std::string AttachedLine(const AttachedDevice& device)
{
    char usbId[16];
    std::snprintf(usbId, sizeof usbId, "%04x:%04x", VendorId, device.info.productId);
    // "dongle" is padded to the eight letters of "keyboard", so that the columns after it line up.
    std::string line = std::string(device.IsDongle() ? "dongle  " : "keyboard") + "  " + usbId + "  " +
                       PrintableText(device.address) + "  ";
    // The serial and a path come from the device and the system: nothing in them may steer the terminal.
    if (!device.info.serial.empty()) line += "serial " + PrintableText(device.info.serial) + "  ";
    return line + FirmwareText(device);
}

std::string FirmwareText(const AttachedDevice& device)
{
    // Must come first: such a device was never asked, and its version of 0 would otherwise be
    // printed as if it had been.
    if (device.cannotBeOpened) return "cannot be opened";
    const std::string firmware = "firmware " + VersionWordText(device.version);
    if (!device.IsDongle()) return firmware;
    if (!device.linkedKeyboard) return firmware + ", no keyboard linked";
    return firmware + ", keyboard linked with firmware " + VersionWordText(*device.linkedKeyboard);
}

std::string AttachedLines(const std::vector<AttachedDevice>& devices)
{
    std::string lines;
    for (const AttachedDevice& device : devices) lines += AttachedLine(device) + "\n";
    return lines;
}
