/*
 * Keeps at most one registration for HID interface notices, replacing it on each request for a
 * window.
 */
#include "app/win32/DeviceNotices.h"

#include <dbt.h>
extern "C" {  // mingw's hidsdi.h does not say so itself
#include <hidsdi.h>
}

bool DeviceNotices::Register(HWND window)
{
    // Otherwise a second call would overwrite the earlier handle, which nothing could then
    // unregister.
    Unregister();
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    ::HidD_GetHidGuid(&filter.dbcc_classguid);
    registration_ = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    return registration_ != nullptr;
}

void DeviceNotices::Unregister()
{
    if (registration_ == nullptr) return;
    ::UnregisterDeviceNotification(registration_);
    registration_ = nullptr;
}
