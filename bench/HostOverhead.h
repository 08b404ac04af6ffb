#pragma once
#include "emulator/Scenario.h"
#include "protocol/Route.h"

// Host time of one exchange against an emulator that answers at once, in
// microseconds: what the emulator itself costs (a bare write and read on
// the backend), a SendCommand exchange (drain, write, read, checks), and a
// chunk of writeFirmware (which also takes its 46 bytes from the image
// read into memory).
struct ExchangeCosts {
    double bareUs = 0;
    double sendCommandUs = 0;
    double chunkUs = 0;          // its bytes from the image in memory, as the update takes them
    double chunkFromFileUs = 0;  // its bytes read from the file for each chunk, as before
};

ExchangeCosts MeasureExchangeCosts(int exchanges);

// The emulator's own floor for one exchange on a modelled link: a bare
// write and read on the backend, no tool code in between, in microseconds.
// `route` Wireless sends the keyboard's commands through the dongle.
double MeasureBareExchangeUs(const Scenario& scenario, Route route, int exchanges);
