/*
 * On Linux the inhibitor is the logind one, which holds nothing until Acquire.
 */
#include "system/SystemSleepInhibitor.h"

#include "system/linux/LogindInhibitor.h"

std::unique_ptr<SleepInhibitor> MakeSystemSleepInhibitor() { return std::make_unique<LogindInhibitor>(); }
