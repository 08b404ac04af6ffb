/*
 * Sorts a failed transfer's error by its code alone, except access denied, which counts as a
 * departure only with a matching NTSTATUS.
 */
#include "hid/win32/GoneErrors.h"

bool ErrorMeansDeviceGone(DWORD code)
{
    switch (code) {
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case kErrorNoSuchDevice:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_INVALID:
        return true;
    default:
        return false;
    }
}

bool FailureMeansDeviceGone(DWORD code, NTSTATUS status)
{
    return ErrorMeansDeviceGone(code) || (code == ERROR_ACCESS_DENIED && (status == kStatusDeletePending || status == kStatusFileDeleted));
}
