/*
 * Checks that a device the user may not open is missing from the search yet named in the hint
 * together with a udev rule, and that a default scenario gives an empty hint.
 */
#include <gtest/gtest.h>

#include "emulator/EmulatorBackend.h"
#include "emulator/ScenarioText.h"
#include "hid/CHid.h"
#include "hid/PermissionHint.h"
#include "protocol/Reports.h"
#include "protocol/Products.h"

TEST(PermissionHint, AnAttachedDeviceThisUserMayNotOpenIsNamedWithTheFix)
{
    Scenario scenario;
    std::string error;
    // The dongle is off its cable, leaving the keyboard as the device to report.
    ASSERT_TRUE(ParseScenarioText("dongle.cable = no\nkeyboard.permission_denied = yes\n", scenario, error))
        << error;
    EmulatorBackend denied(scenario);
    CHid hid(denied);
    DeviceHandle handle;
    EXPECT_EQ(hid.FindDevice(handle, VendorId, KeyboardPid), 0);  // it counts as absent
    const std::string hint = PermissionHint(denied, VendorId);
    EXPECT_NE(hint.find("emu/4b3d-7a11/mi_02"), std::string::npos) << hint;
    EXPECT_NE(hint.find("udev rule"), std::string::npos) << hint;

    EmulatorBackend allowed{Scenario{}};
    EXPECT_EQ(PermissionHint(allowed, VendorId), "");
}
