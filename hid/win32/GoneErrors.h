#pragma once
// Windows only: which errors of a read or write on a HID handle mean that
// the device has left the bus, rather than that it refused.
#include <windows.h>

// True for the codes Windows gives on a handle whose device was unplugged
// or removed: ERROR_DEVICE_NOT_CONNECTED, ERROR_GEN_FAILURE (the driver's
// answer to a transfer to a device that went away), ERROR_NO_SUCH_DEVICE,
// ERROR_DEVICE_REMOVED and ERROR_FILE_INVALID (a handle left behind by a
// removed device).
bool ErrorMeansDeviceGone(DWORD code);

// Also true for ERROR_ACCESS_DENIED when the system made it of
// STATUS_DELETE_PENDING, the HID class driver's answer on a handle whose
// device is being removed (wine's too), or of STATUS_FILE_DELETED, wine's
// answer once the device is gone. ERROR_ACCESS_DENIED of any other origin
// is no sign of a departure.
bool FailureMeansDeviceGone(DWORD code, NTSTATUS status);

// STATUS_DELETE_PENDING, which mingw-w64's user-mode headers do not name.
inline constexpr NTSTATUS kStatusDeletePending = static_cast<NTSTATUS>(0xC0000056L);

// STATUS_FILE_DELETED, which they do not name either.
inline constexpr NTSTATUS kStatusFileDeleted = static_cast<NTSTATUS>(0xC0000123L);

// ERROR_NO_SUCH_DEVICE ("A device which does not exist was specified"),
// which mingw-w64's headers do not name.
inline constexpr DWORD kErrorNoSuchDevice = 433;
