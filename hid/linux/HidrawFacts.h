#pragma once
// Linux only: what sysfs and the system's answers tell about a hidraw node
// beyond what hidapi lists.
#include <string>

// The USB port path of the USB device a hidraw node belongs to ("1-4.2":
// bus 1, port 4 of the root hub, port 2 of the hub there), read from
// `sysfsRoot`/class/hidraw/<node>/device; empty for a node that is not on
// USB or is gone. `sysfsRoot` is "/sys" outside tests.
std::string UsbPortOfHidraw(const std::string& nodePath, const std::string& sysfsRoot = "/sys");

// The port path in a resolved sysfs device path: its last component that
// names a USB device ("1-4.2"), not an interface ("1-4.2:1.2"); empty when none.
std::string UsbPortInSysfsPath(const std::string& devicePath);

// Whether a failed hid_write or hid_read_timeout means that the device has
// left the bus: hidraw's ENODEV, a broken or shut-down pipe (EPIPE,
// ESHUTDOWN), hidapi's "device disconnected" after a poll error, or a node
// that is no longer there. `savedErrno` is errno right after the call,
// `errorText` hidapi's hid_error for the device.
bool HidrawFailureMeansGone(int savedErrno, const std::string& errorText, bool nodeStillThere);
