#pragma once
#include <cstdint>

#include "emulator/EmulatedProduct.h"
#include "protocol/Reports.h"

enum class RequestKind {
    Ignored,               // no reply: wrong report ID, target or device
    DeviceVersionQuery,    // target 5, answered by the device on the cable
    Framed,                // a framed command for `handledBy`
    KeyboardVersionQuery,  // target 4, the dongle answers about its keyboard
    KeyboardLinkQuery,
};

struct RequestRoute {
    RequestKind kind = RequestKind::Ignored;
    EmulatedProduct handledBy = EmulatedProduct::Keyboard;  // whose firmware acts; counts the request
    bool overRadio = false;      // crosses the radio link (wireless command or keyboard query)
    std::uint32_t code = 0;      // command code; 10/11 for keyboard queries; 0x21 for the version query
};

// Who handles a request written to interface 2 of `cableDevice`. The dongle
// relays target 6 to the keyboard only while it is linked; the keyboard on
// its own cable ignores targets 6 and 4.
RequestRoute RouteRequest(EmulatedProduct cableDevice, const Report& request, bool keyboardLinked);
