// What sysfs and hidapi's answers tell about a hidraw node: the USB port it
// is plugged into, and whether a failed call means the device has gone.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hid/linux/HidrawFacts.h"

TEST(HidrawFacts, ThePortIsTheInnermostUsbDeviceOnTheNodesPath)
{
    const struct {
        const char* path;
        const char* port;
    } cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/1-4.2:1.2/0003:4B3D:7A11.0005/hidraw/hidraw3", "1-4.2"},
        {"/sys/devices/platform/dummy_hcd.0/usb3/3-1/3-1:1.2/0003:4B3D:7A17.0002/hidraw/hidraw1", "3-1"},
        {"/sys/devices/virtual/misc/uhid/0003:4B3D:7A11.0009/hidraw/hidraw9", ""},  // not on USB
        {"/sys/devices/pci0000:00/usb1/1-/x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UsbPortInSysfsPath(c.path), c.port) << c.path;
}

TEST(HidrawFacts, ThePortIsReadThroughTheClassLink)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("hidraw-facts-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path device = root / "devices/pci0000:00/usb2/2-3/2-3:1.2/0003:4B3D:7A11.0001";
    fs::create_directories(device);
    fs::create_directories(root / "class/hidraw/hidraw7");
    fs::create_directory_symlink(device, root / "class/hidraw/hidraw7/device");
    EXPECT_EQ(UsbPortOfHidraw("/dev/hidraw7", root.string()), "2-3");
    EXPECT_EQ(UsbPortOfHidraw("/dev/hidraw8", root.string()), "");  // gone
    EXPECT_EQ(UsbPortOfHidraw("emu/4b3d-7a11/mi_02", root.string()), "");
    fs::remove_all(root);
}

TEST(HidrawFacts, AFailureMeansGoneOnlyWhenTheDeviceHasLeft)
{
    const struct {
        int savedErrno;
        std::string text;
        bool nodeThere;
        bool gone;
    } cases[] = {
        {ENODEV, std::strerror(ENODEV), true, true},    // hidraw_write on a removed device
        {EPIPE, std::strerror(EPIPE), true, true},      // the interrupt endpoint went away
        {ESHUTDOWN, std::strerror(ESHUTDOWN), true, true},
        {0, std::strerror(ENODEV), true, true},        // errno lost in hidapi's bookkeeping, its text kept
        {0, "hid_read_timeout: unexpected poll error (device disconnected)", true, true},
        {EIO, std::strerror(EIO), false, true},         // the node is gone
        {EIO, std::strerror(EIO), true, false},         // the device said no
        {EINVAL, std::strerror(EINVAL), true, false},
        {EACCES, std::strerror(EACCES), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HidrawFailureMeansGone(c.savedErrno, c.text, c.nodeThere), c.gone) << c.text;
}
