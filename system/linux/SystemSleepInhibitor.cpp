#include "system/SystemSleepInhibitor.h"

#include "system/LogindInhibitor.h"

std::unique_ptr<SleepInhibitor> MakeSystemSleepInhibitor() { return std::make_unique<LogindInhibitor>(); }
