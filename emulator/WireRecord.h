#pragma once
#include <cstdint>

#include "emulator/EmulatedProduct.h"
#include "protocol/Reports.h"

// One protocol report on interface 2 of an emulated device.
struct WireRecord {
    bool toDevice = true;      // a request written by the host, else a reply the device produced
    EmulatedProduct device = EmulatedProduct::Keyboard;  // the device on the cable (the dongle for wireless traffic)
    std::uint8_t target = 0;   // byte 1 of the request (the reply records its request's)
    Report bytes{};
    double timeMs = 0.0;       // emulated ms since the backend started: when the device got
                               // the request, or when the reply becomes readable
};
