/*
 * On Windows the inhibitor is the one with its own thread, started at Acquire.
 */
#include "system/SystemSleepInhibitor.h"

#include "system/win32/ExecutionStateInhibitor.h"

std::unique_ptr<SleepInhibitor> MakeSystemSleepInhibitor() { return std::make_unique<ExecutionStateInhibitor>(); }
