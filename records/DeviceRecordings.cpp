/*
 * Stacks, for each listed device, a recorder over a backend narrowed to that device. Callers get
 * the recorder's backend, services and observer, so their calls meet the recorder first. Each call
 * of the maker builds a new stack, owned by whoever receives it.
 */
#include "records/DeviceRecordings.h"

#include <memory>

#include "hid/ChosenDeviceBackend.h"
#include "hid/DeviceAddress.h"
#include "records/UpdateRecording.h"

namespace {

class RecordedChannels : public DeviceChannels {
public:
    RecordedChannels(HidBackend& devices, WindowServices& services, const HidInterfaceInfo& listed,
                     RecordStore store, const DeviceRecordingSettings& settings)
        : chosen_(devices, listed.vendorId, listed.productId, DeviceAddress(listed)),
          recording_(chosen_, services, std::move(store))
    {
        recording_.SetEmulated(settings.emulated);
        recording_.SetChunkRetryLimit(settings.chunkRetryLimit);
    }
    HidBackend& Devices() override { return recording_.Backend(); }
    WindowServices& Services() override { return recording_.Services(); }
    UpdateObserver* Observer() override { return &recording_.Observer(); }

private:
    // Declared before recording_, which is built over it: members are constructed in this order
    // and destroyed in reverse.
    ChosenDeviceBackend chosen_;
    UpdateRecording recording_;
};

}  // namespace

DeviceChannelsMaker RecordEachDevice(HidBackend& devices, WindowServices& services, RecordStore store,
                                     DeviceRecordingSettings settings)
{
    // The backend and services are held by reference; the store is copied again for each device.
    return [&devices, &services, store = std::move(store), settings](const HidInterfaceInfo& listed) {
        return std::unique_ptr<DeviceChannels>(
            std::make_unique<RecordedChannels>(devices, services, listed, store, settings));
    };
}
