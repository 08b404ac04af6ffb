#pragma once
#include <memory>

#include "hid/DeviceChangeSource.h"

// The device-change source of the system built for (the build picks the
// file from the platform folder).
std::unique_ptr<DeviceChangeSource> MakeSystemDeviceChanges();
