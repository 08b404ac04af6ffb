/*
 * Hands the caller an idle udev watcher; setting a listener starts it.
 */
#include "hid/SystemDeviceChanges.h"

#include "hid/linux/UdevDeviceChanges.h"

std::unique_ptr<DeviceChangeSource> MakeSystemDeviceChanges() { return std::make_unique<UdevDeviceChanges>(); }
