/*
 * Finds the USB port behind a hidraw node and judges whether a failed transfer means the device
 * left. For the port, sysfs's link is resolved to a full device path, which is then split at
 * slashes and searched for names shaped like a USB device. Nothing is kept between calls.
 */
#include "hid/linux/HidrawFacts.h"

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// "1-4", "1-4.2", "3-1.2.3": a bus number, a dash, ports joined by dots.
bool NamesUsbDevice(const std::string& name)
{
    const auto dash = name.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == name.size()) return false;
    // The first non-digit must be the dash itself, so "usb1-4" fails here; "1-4.2:1.2" passes and
    // falls at the last check, on its colon.
    if (name.find_first_not_of("0123456789") != dash) return false;
    const std::string ports = name.substr(dash + 1);
    if (ports.front() == '.' || ports.back() == '.' || ports.find("..") != std::string::npos) return false;
    return ports.find_first_not_of("0123456789.") == std::string::npos;
}

constexpr int GoneErrnos[] = {ENODEV, EPIPE, ESHUTDOWN};

}  // namespace

std::string UsbPortInSysfsPath(const std::string& devicePath)
{
    // For ".../usb1/1-4/1-4.2/1-4.2:1.2" this holds "1-4", then "1-4.2", which the interface's
    // part leaves in place.
    std::string port;
    std::size_t start = 0;
    while (start <= devicePath.size()) {
        const auto end = devicePath.find('/', start);
        const std::string part = devicePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (NamesUsbDevice(part)) port = part;  // the innermost one: a hub's device comes before ours
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return port;
}

std::string UsbPortOfHidraw(const std::string& nodePath, const std::string& sysfsRoot)
{
    const auto slash = nodePath.rfind('/');
    const std::string node = slash == std::string::npos ? nodePath : nodePath.substr(slash + 1);
    if (node.rfind("hidraw", 0) != 0) return {};
    const std::string link = sysfsRoot + "/class/hidraw/" + node + "/device";
    char resolved[PATH_MAX];
    // Fails when the node has left sysfs, which gives the empty port.
    if (realpath(link.c_str(), resolved) == nullptr) return {};
    return UsbPortInSysfsPath(resolved);
}

bool HidrawFailureMeansGone(int savedErrno, const std::string& errorText, bool nodeStillThere)
{
    if (!nodeStillThere) return true;
    for (const int gone : GoneErrnos) {
        // hidapi words errno with strerror; errno itself may not have survived its bookkeeping.
        if (savedErrno == gone || errorText == std::strerror(gone)) return true;
    }
    return errorText.find("device disconnected") != std::string::npos;
}
