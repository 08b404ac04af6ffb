#pragma once
#include <cstdint>
#include <functional>
#include <thread>

#include "hid/DeviceChangeSource.h"

// Watches the hidraw subsystem and reports "add" as an arrival (0x8000) and
// "remove" as a removal (0x8004), on a thread of its own.
class UdevDeviceChanges : public DeviceChangeSource {
public:
    UdevDeviceChanges() = default;
    ~UdevDeviceChanges() override { Stop(); }
    UdevDeviceChanges(const UdevDeviceChanges&) = delete;
    UdevDeviceChanges& operator=(const UdevDeviceChanges&) = delete;

    // Without udev (no monitor can be set up) the tool works without
    // notices, and the listener is never called.
    void SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener) override;

private:
    bool Start(std::function<void(std::uint32_t eventCode)> listener);
    void Stop();
    void Run(std::function<void(std::uint32_t)> listener, int monitorFd, int stopFd);

    std::thread thread_;
    int stopFd_ = -1;
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
};
