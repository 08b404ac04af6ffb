/*
 * Pairs a device backend narrowed to one listed device, by vendor, product and address, with the
 * caller's own services, for updating one of several devices.
 */
#include "ui/DeviceChannels.h"

#include "hid/ChosenDeviceBackend.h"
#include "hid/DeviceAddress.h"

namespace {

class PlainChannels : public DeviceChannels {
public:
    PlainChannels(HidBackend& devices, WindowServices& services, const HidInterfaceInfo& listed)
        : devices_(devices, listed.vendorId, listed.productId, DeviceAddress(listed)), services_(services)
    {
    }
    // Hands out the narrowed wrapper, never the backend given to the constructor.
    HidBackend& Devices() override { return devices_; }
    WindowServices& Services() override { return services_; }
    UpdateObserver* Observer() override { return nullptr; }

private:
    ChosenDeviceBackend devices_;
    // Borrowed, so the caller's services must outlive this object.
    WindowServices& services_;
};

}  // namespace

std::unique_ptr<DeviceChannels> PlainDeviceChannels(HidBackend& devices, WindowServices& services,
                                                    const HidInterfaceInfo& listed)
{
    return std::make_unique<PlainChannels>(devices, services, listed);
}
