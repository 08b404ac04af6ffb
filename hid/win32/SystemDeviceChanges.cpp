#include "hid/SystemDeviceChanges.h"

// Windows sends WM_DEVICECHANGE to the dialog's own window (it registers for
// HID interface notices), and the command line needs none: nothing to add.
std::unique_ptr<DeviceChangeSource> MakeSystemDeviceChanges() { return std::make_unique<NoDeviceChanges>(); }
