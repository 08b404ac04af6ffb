#pragma once
#include <cstdint>

#include "emulator/Scenario.h"

// The dongle poll of the wireless route left running for `seconds` of real
// time, with real sleeps: the CPU the whole process used meanwhile, as a
// share of one core, and how many link queries the dongle answered.
struct PollLoad {
    double cpuPercent = 0;
    std::uint32_t queries = 0;
};

PollLoad MeasurePollLoad(Scenario scenario, double seconds);
