#pragma once
#include "emulator/Scenario.h"

// The default emulated keyboard and dongle with their clock running fast:
// at the default scale 1000 emulated ms cost 1 real ms, so 500 ms waits and
// 1000 ms reads cost little. Tests whose window services sleep at the same
// scale pass their own.
inline constexpr double FastTimeScale = 0.001;

inline Scenario FastScenario(double timeScale = FastTimeScale)
{
    Scenario scenario;
    scenario.timeScale = timeScale;
    return scenario;
}
