#pragma once
// Windows tests: SetupAPI and hid.dll played from a table, with every call
// written down, so that a test sees which interfaces were opened and in what
// order.
#include <map>
#include <string>
#include <vector>

#include "hid/win32/Win32HidCalls.h"

// One present interface at a member index.
struct PlayedInterface {
    DWORD index = 0;
    std::wstring path;
    USHORT vendor = 0x4B3D;
    USHORT product = 0x7A11;
    bool detailSizeFails = false;  // the size query gives nothing
    bool detailReadFails = false;  // the record itself cannot be read
    bool openFails = false;
    bool attributesFail = false;
    // The collection's report lengths, report ID included; capsFail: its
    // preparsed data cannot be had.
    USHORT inputBytes = 64;
    USHORT outputBytes = 64;
    bool capsFail = false;
    std::wstring location{};  // UsbPortLocation's answer
    // Its device has left the bus although the interface is still listed
    // (as wine may keep it): every write fails as a departed device's does.
    bool departed = false;
};

class PlayedEnumeration : public SystemWin32HidCalls {
public:
    explicit PlayedEnumeration(std::vector<PlayedInterface> interfaces, bool noDeviceSet = false)
        : interfaces_(std::move(interfaces)), noDeviceSet_(noDeviceSet) {}

    // The bus changes: these interfaces are present from now on. Only
    // while none of this fake's handles is open.
    void SetInterfaces(std::vector<PlayedInterface> interfaces) { interfaces_ = std::move(interfaces); }

    // "enum 3", "open <path>", "attributes <path>", "close <path>", "destroy", ...
    std::vector<std::string> log;
    // The serial number string of the interface at a member index; none: it reports none.
    std::map<DWORD, std::wstring> serials;
    // The member indices asked for, in order.
    std::vector<DWORD> askedIndices;
    // What CreateFileW and SetupDiGetClassDevsW were given.
    DWORD openAccess = 0, openShare = 0, openDisposition = 0, openFlags = 0, classFlags = 0;
    // The class the search enumerated, and the size fields it set on detail records.
    GUID enumeratedClass{};
    std::vector<DWORD> detailSizeFields;

    // The path behind a handle this fake opened ("" for anything else).
    std::string PathOf(HANDLE handle) const;
    // How many handles this fake opened are still open.
    std::size_t OpenCount() const { return open_.size(); }
    // How many preparsed-data blocks were handed out and not freed.
    int PreparsedHeld() const { return preparsedHeld_; }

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
    // The played serial, cut to the buffer as hid.dll does; FALSE without one.
    BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) override;
    HANDLE CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags) override;
    // A write ends at once: taken whole, or failed with ERROR_GEN_FAILURE
    // on a departed interface ("write <path>" in the log).
    BOOL WriteFile(HANDLE file, const void* bytes, DWORD length, OVERLAPPED* overlapped) override;
    BOOL GetOverlappedResult(HANDLE file, OVERLAPPED* overlapped, DWORD* transferred, BOOL wait) override;
    BOOL CloseHandle(HANDLE object) override;

private:
    const PlayedInterface* At(DWORD index) const;
    const PlayedInterface* Opened(HANDLE handle) const;

    std::vector<PlayedInterface> interfaces_;
    bool noDeviceSet_;
    std::map<HANDLE, const PlayedInterface*> open_;
    std::uintptr_t nextHandle_ = 0x1000;
    int preparsedHeld_ = 0;
};

// The played HID class and device set.
inline const GUID kPlayedHidClass = {0x4d1e55b2, 0xf16f, 0x11cf, {0x88, 0xcb, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

std::string Narrow(const std::wstring& text);
