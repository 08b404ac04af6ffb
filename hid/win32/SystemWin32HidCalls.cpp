#include "hid/win32/Win32HidCalls.h"

#include <cfgmgr32.h>

#include <cstdint>

#include <vector>

void SystemWin32HidCalls::HidD_GetHidGuid(GUID* hidGuid) { ::HidD_GetHidGuid(hidGuid); }

HDEVINFO SystemWin32HidCalls::SetupDiGetClassDevsW(const GUID* classGuid, DWORD flags)
{
    // With no enumerator and no parent window, the class and the flags alone decide what the set
    // holds.
    return ::SetupDiGetClassDevsW(classGuid, nullptr, nullptr, flags);
}

BOOL SystemWin32HidCalls::SetupDiEnumDeviceInterfaces(HDEVINFO set, const GUID* classGuid, DWORD memberIndex,
                                                      SP_DEVICE_INTERFACE_DATA* data)
{
    // The null device filter lets memberIndex count through the whole set, from 0 until the call
    // answers FALSE.
    return ::SetupDiEnumDeviceInterfaces(set, nullptr, classGuid, memberIndex, data);
}

BOOL SystemWin32HidCalls::SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                           SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                           DWORD detailSize, DWORD* requiredSize)
{
    // A call with a null detail and size 0 fails but fills requiredSize; the real call needs
    // detail->cbSize set first.
    return ::SetupDiGetDeviceInterfaceDetailW(set, data, detail, detailSize, requiredSize, nullptr);
}

BOOL SystemWin32HidCalls::SetupDiDestroyDeviceInfoList(HDEVINFO set) { return ::SetupDiDestroyDeviceInfoList(set); }

namespace {

// A USB device node, not one of its interfaces ("USB\VID_4B3D&PID_7A11\...",
// not "...&MI_02\...").
bool IsUsbDevice(DEVINST node)
{
    wchar_t id[MAX_DEVICE_ID_LEN] = {};
    if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return false;
    const std::wstring text = id;
    return text.rfind(L"USB\\", 0) == 0 && text.find(L"&MI_") == std::wstring::npos;
}

std::wstring FirstLocationPath(DEVINST node)
{
    ULONG size = 0;
    if (::CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_PATHS, nullptr, nullptr, &size, 0) !=
            CR_BUFFER_SMALL ||
        size == 0)
        return {};
    std::vector<wchar_t> paths(size / sizeof(wchar_t) + 2, L'\0');
    if (::CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_PATHS, nullptr, paths.data(), &size, 0) !=
        CR_SUCCESS)
        return {};
    return paths.data();  // a list of strings: the first one
}

}  // namespace

std::wstring SystemWin32HidCalls::UsbPortLocation(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data)
{
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailW(set, data, nullptr, 0, &required, nullptr);
    if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return {};
    std::vector<std::uint8_t> bytes(required);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(bytes.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!::SetupDiGetDeviceInterfaceDetailW(set, data, detail, required, nullptr, &device)) return {};
    // The HID collection, its USB interface, the USB device: a few steps up at most.
    DEVINST node = device.DevInst;
    for (int step = 0; step < 4; ++step) {
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return {};
        node = parent;
        if (IsUsbDevice(node)) return FirstLocationPath(node);
    }
    return {};
}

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
    // HIDP_STATUS_SUCCESS is not zero, so compare with it by name.
    return ::HidP_GetCaps(data, caps);
}

HANDLE SystemWin32HidCalls::CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition,
                                        DWORD flags)
{
    return ::CreateFileW(path, access, shareMode, nullptr, disposition, flags, nullptr);
}

BOOL SystemWin32HidCalls::WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped)
{
    // Windows allows the null byte count only together with an OVERLAPPED; the count then comes
    // from GetOverlappedResult.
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

// A null overlapped would cancel all of this process's pending I/O on the file.
BOOL SystemWin32HidCalls::CancelIoEx(HANDLE file, OVERLAPPED* overlapped) { return ::CancelIoEx(file, overlapped); }

BOOL SystemWin32HidCalls::CloseHandle(HANDLE object) { return ::CloseHandle(object); }

BOOLEAN SystemWin32HidCalls::HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length)
{
    return ::HidD_GetSerialNumberString(device, buffer, length);
}

NTSTATUS SystemWin32HidCalls::LastNtStatus()
{
    using LastStatusCall = NTSTATUS(NTAPI*)();
    static const auto call = reinterpret_cast<LastStatusCall>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetLastNtStatus")));
    return call != nullptr ? call() : 0;
}
