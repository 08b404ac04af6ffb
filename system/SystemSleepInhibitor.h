#pragma once
#include <memory>

#include "system/SleepInhibitor.h"

// The sleep inhibitor of the system built for: a logind lock on Linux,
// SetThreadExecutionState on Windows (the build picks the file).
std::unique_ptr<SleepInhibitor> MakeSystemSleepInhibitor();
