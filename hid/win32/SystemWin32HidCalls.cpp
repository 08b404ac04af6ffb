#include "hid/win32/Win32HidCalls.h"

void SystemWin32HidCalls::HidD_GetHidGuid(GUID* hidGuid) { ::HidD_GetHidGuid(hidGuid); }

HDEVINFO SystemWin32HidCalls::SetupDiGetClassDevsW(const GUID* classGuid, DWORD flags)
{
    return ::SetupDiGetClassDevsW(classGuid, nullptr, nullptr, flags);
}

BOOL SystemWin32HidCalls::SetupDiEnumDeviceInterfaces(HDEVINFO set, const GUID* classGuid, DWORD memberIndex,
                                                      SP_DEVICE_INTERFACE_DATA* data)
{
    return ::SetupDiEnumDeviceInterfaces(set, nullptr, classGuid, memberIndex, data);
}

BOOL SystemWin32HidCalls::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                           SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                           DWORD detailSize, DWORD* requiredSize)
{
    return ::SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize, requiredSize, nullptr);
}

BOOL SystemWin32HidCalls::SetupDiDestroyDeviceInfoList(HDEVINFO set) { return ::SetupDiDestroyDeviceInfoList(set); }

BOOLEAN SystemWin32HidCalls::HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes)
{
    return ::HidD_GetAttributes(device, attributes);
}

BOOLEAN SystemWin32HidCalls::HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data)
{
    return ::HidD_GetPreparsedData(device, data);
}

BOOLEAN SystemWin32HidCalls::HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) { return ::HidD_FreePreparsedData(data); }

NTSTATUS SystemWin32HidCalls::HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps)
{
    return ::HidP_GetCaps(data, caps);
}

HANDLE SystemWin32HidCalls::CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition,
                                        DWORD flags)
{
    return ::CreateFileW(path, access, shareMode, nullptr, disposition, flags, nullptr);
}

BOOL SystemWin32HidCalls::WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped)
{
    return ::WriteFile(file, bytes, length, nullptr, overlapped);
}

BOOL SystemWin32HidCalls::ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped)
{
    return ::ReadFile(file, bytes, length, nullptr, overlapped);
}

BOOL SystemWin32HidCalls::GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait)
{
    return ::GetOverlappedResult(file, overlapped, transferred, wait);
}

BOOL SystemWin32HidCalls::CancelIoEx(HANDLE file, OVERLAPPED* overlapped) { return ::CancelIoEx(file, overlapped); }

BOOL SystemWin32HidCalls::CloseHandle(HANDLE object) { return ::CloseHandle(object); }

BOOLEAN SystemWin32HidCalls::HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length)
{
    return ::HidD_GetSerialNumberString(device, buffer, length);
}
