#pragma once
// Windows only: the handful of SetupAPI, hid.dll and file calls the HID
// backend makes, behind one interface so that tests can play an
// enumeration and devices that never answer. Each method has the meaning and
// the result of the Win32 call it is named after (and leaves GetLastError as
// that call does).
#include <windows.h>

#include <setupapi.h>

#include <string>
extern "C" {  // mingw's hidsdi.h does not say so itself
#include <hidsdi.h>
}

class Win32HidCalls {
public:
    virtual ~Win32HidCalls() = default;

    // Device enumeration (SetupAPI, hid.dll).
    virtual void HidD_GetHidGuid(GUID* hidGuid) = 0;
    virtual HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, DWORD flags) = 0;
    virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, const GUID* classGuid, DWORD memberIndex,
                                             SP_DEVICE_INTERFACE_DATA* data) = 0;
    virtual BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                                  SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                                  DWORD* requiredSize) = 0;
    virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) = 0;
    // Not one Win32 call: where the USB device the interface belongs to is
    // plugged in, the first of its location paths ("PCIROOT(0)#PCI(1400)#
    // USBROOT(0)#USB(4)#USB(2)": the device that holds the interface's
    // collection, found with CM_Get_Parent, read with CM_DRP_LOCATION_PATHS);
    // empty when the system does not tell.
    virtual std::wstring UsbPortLocation(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data) = 0;
    virtual BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) = 0;
    virtual BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data) = 0;
    virtual BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) = 0;
    virtual NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps) = 0;
    // The serial number string (UTF-16, `length` bytes of buffer). A played
    // device reports none unless its test says otherwise.
    virtual BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length)
    {
        (void)device;
        (void)buffer;
        (void)length;
        return FALSE;
    }

    // Files and overlapped I/O.
    virtual HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition,
                               DWORD flags) = 0;
    virtual BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped) = 0;
    virtual BOOL ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped) = 0;
    virtual BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) = 0;
    virtual BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) = 0;
    virtual BOOL CloseHandle(HANDLE object) = 0;
    // RtlGetLastNtStatus: the NTSTATUS the last failed call turned into its
    // GetLastError code (0 when the system does not tell).
    virtual NTSTATUS LastNtStatus() = 0;
};

// The real calls.
class SystemWin32HidCalls : public Win32HidCalls {
public:
    void HidD_GetHidGuid(GUID* hidGuid) override;
    HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, DWORD flags) override;
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, const GUID* classGuid, DWORD memberIndex,
                                     SP_DEVICE_INTERFACE_DATA* data) override;
    BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                          SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                          DWORD* requiredSize) override;
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override;
    std::wstring UsbPortLocation(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data) override;
    BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) override;
    BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data) override;
    BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) override;
    NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps) override;
    BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) override;
    HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition,
                       DWORD flags) override;
    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL ReadFile(HANDLE file, void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) override;
    BOOL CancelIoEx(HANDLE file, OVERLAPPED* overlapped) override;
    BOOL CloseHandle(HANDLE object) override;
    NTSTATUS LastNtStatus() override;
};
