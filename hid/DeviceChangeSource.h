#pragma once
#include <cstdint>
#include <functional>

// Tells when the set of HID devices changes. The backend lists and opens
// devices; this says when to look again. Each system has its own source
// (a udev monitor on Linux; on Windows the window's own WM_DEVICECHANGE),
// and the emulator raises its own when a device restarts or is replugged.
class DeviceChangeSource {
public:
    virtual ~DeviceChangeSource() = default;

    // Calls `listener` with each notice (kDeviceArrival or
    // kDeviceRemoveComplete, see hid/HidBackend.h) on a thread of the
    // source's own. An empty function stops them; once this returns the
    // listener it replaced is never called again.
    virtual void SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener) = 0;
};

// A source that never tells of a change: for a front end that learns of
// them another way, or needs none.
class NoDeviceChanges : public DeviceChangeSource {
public:
    void SetDeviceChangeListener(std::function<void(std::uint32_t)>) override {}
};
