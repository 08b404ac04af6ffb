#include "gadget/linux/HidDescriptors.h"

#include "protocol/Reports.h"

HidFunctionShape VendorUpdateFunction()
{
    constexpr std::uint8_t dataBytes = ReportSize - 1;
    return HidFunctionShape{
        0,
        0,
        ReportSize,
        {
            0x06, 0x00, 0xFF,        // Usage Page (vendor 0xFF00)
            0x09, 0x01,              // Usage (1)
            0xA1, 0x01,              // Collection (Application)
            0x85, ReplyReportId,     //   Report ID (2): device to host
            0x09, 0x02,              //   Usage (2)
            0x15, 0x00,              //   Logical Minimum (0)
            0x26, 0xFF, 0x00,        //   Logical Maximum (255)
            0x75, 0x08,              //   Report Size (8)
            0x95, dataBytes,         //   Report Count (63)
            0x81, 0x02,              //   Input (Data, Variable, Absolute)
            0x85, CommandReportId,   //   Report ID (0x81): host to device
            0x09, 0x03,              //   Usage (3)
            0x15, 0x00,              //   Logical Minimum (0)
            0x26, 0xFF, 0x00,        //   Logical Maximum (255)
            0x75, 0x08,              //   Report Size (8)
            0x95, dataBytes,         //   Report Count (63)
            0x91, 0x02,              //   Output (Data, Variable, Absolute)
            0xC0,                    // End Collection
        },
    };
}

HidFunctionShape BootKeyboardFunction()
{
    return HidFunctionShape{
        1,
        1,
        8,
        {
            0x05, 0x01,  // Usage Page (Generic Desktop)
            0x09, 0x06,  // Usage (Keyboard)
            0xA1, 0x01,  // Collection (Application)
            0x05, 0x07,  //   Usage Page (Key Codes)
            0x19, 0xE0,  //   Usage Minimum (224)
            0x29, 0xE7,  //   Usage Maximum (231)
            0x15, 0x00,  //   Logical Minimum (0)
            0x25, 0x01,  //   Logical Maximum (1)
            0x75, 0x01,  //   Report Size (1)
            0x95, 0x08,  //   Report Count (8)
            0x81, 0x02,  //   Input (Data, Variable, Absolute): modifier keys
            0x95, 0x01,  //   Report Count (1)
            0x75, 0x08,  //   Report Size (8)
            0x81, 0x03,  //   Input (Constant): reserved byte
            0x95, 0x05,  //   Report Count (5)
            0x75, 0x01,  //   Report Size (1)
            0x05, 0x08,  //   Usage Page (LEDs)
            0x19, 0x01,  //   Usage Minimum (1)
            0x29, 0x05,  //   Usage Maximum (5)
            0x91, 0x02,  //   Output (Data, Variable, Absolute): LEDs
            0x95, 0x01,  //   Report Count (1)
            0x75, 0x03,  //   Report Size (3)
            0x91, 0x03,  //   Output (Constant): padding
            0x95, 0x06,  //   Report Count (6)
            0x75, 0x08,  //   Report Size (8)
            0x15, 0x00,  //   Logical Minimum (0)
            0x25, 0x65,  //   Logical Maximum (101)
            0x05, 0x07,  //   Usage Page (Key Codes)
            0x19, 0x00,  //   Usage Minimum (0)
            0x29, 0x65,  //   Usage Maximum (101)
            0x81, 0x00,  //   Input (Data, Array): keys pressed
            0xC0,        // End Collection
        },
    };
}
