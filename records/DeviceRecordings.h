#pragma once
#include <cstdint>

#include "records/RecordStore.h"
#include "ui/DeviceChannels.h"

class HidBackend;
class WindowServices;

// What each further device's record says of the tool (set as on the
// dialog's own recording).
struct DeviceRecordingSettings {
    bool emulated = false;
    std::uint32_t chunkRetryLimit = 0;
};

// For a dialog that updates several devices at once: each further device
// gets a recording of its own, kept in `store`, over `devices` with only
// that device shown of its product, and over `services`. Its record then
// holds that device's calls and messages alone, and replays on its own.
// `devices` and `services` must outlive every channel made.
DeviceChannelsMaker RecordEachDevice(HidBackend& devices, WindowServices& services, RecordStore store,
                                     DeviceRecordingSettings settings);
