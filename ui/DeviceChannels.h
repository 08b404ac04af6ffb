#pragma once
#include <functional>
#include <memory>

#include "hid/HidBackend.h"
#include "ui/UpdateObserver.h"
#include "ui/WindowServices.h"

// One more device's own update channels, when the dialog updates several
// devices at once: the devices as that one device's update sees them, the
// services its messages go through, and the observer told of its request
// and end (its own record, say). Lives until that device's update is over.
class DeviceChannels {
public:
    virtual ~DeviceChannels() = default;
    virtual HidBackend& Devices() = 0;
    virtual WindowServices& Services() = 0;
    // May be null: nobody to tell.
    virtual UpdateObserver* Observer() = 0;
};

// Makes the channels of the device `listed` (as the dialog's own devices
// list it: the device on the cable the update is for). Called on the
// update's worker, once per further device.
using DeviceChannelsMaker = std::function<std::unique_ptr<DeviceChannels>(const HidInterfaceInfo& listed)>;

// The channels without a record: `devices` with only `listed` shown of its
// product, `services` as they are, no observer.
std::unique_ptr<DeviceChannels> PlainDeviceChannels(HidBackend& devices, WindowServices& services,
                                                    const HidInterfaceInfo& listed);
