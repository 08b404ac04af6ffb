#pragma once
#include <memory>
#include <string>

#include "bench/BenchServices.h"
#include "bench/ExchangeProbe.h"
#include "emulator/EmulatorBackend.h"
#include "protocol/Route.h"
#include "ui/CUpdateDlg.h"

// What one whole update cost, from the click on the update button to the
// worker's end.
struct UpdateTiming {
    bool succeeded = false;
    int exchanges = 0;          // framed commands written, begin to restart
    int drains = 0;             // non-blocking reads before writes
    double phaseSeconds = 0;    // first framed write to the restart's reply
    double wholeSeconds = 0;    // click to result, the tool's pauses and the device's restart included
};

// The dialog logic on the emulator, with real sleeps, clicked like a user
// would: choose the file, confirm, wait for the result.
class TimedUpdate {
public:
    TimedUpdate(Scenario scenario, Route route);
    ~TimedUpdate();

    UpdateTiming Update(const std::string& firmwarePath);
    EmulatorBackend& Emulator() { return emulator_; }
    CUpdateDlg& Logic() { return *logic_; }

private:
    EmulatorBackend emulator_;
    ExchangeProbe probe_;
    BenchServices ui_;
    std::unique_ptr<CUpdateDlg> logic_;
};
