#pragma once
#include "app/win32/WindowsHeaders.h"

// Asks Windows to send `window` WM_DEVICECHANGE for HID interfaces that
// arrive or leave (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE): without
// this a top-level window is told only "nodes changed" (DBT_DEVNODES_CHANGED)
// and about volumes and ports. Ends the registration when destroyed.
class DeviceNotices {
public:
    DeviceNotices() = default;
    ~DeviceNotices() { Unregister(); }
    DeviceNotices(const DeviceNotices&) = delete;
    DeviceNotices& operator=(const DeviceNotices&) = delete;

    // False when Windows refused; the window then still gets the
    // notices every top-level window gets.
    bool Register(HWND window);
    void Unregister();

private:
    HDEVNOTIFY registration_ = nullptr;
};
