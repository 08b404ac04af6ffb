#include "hid/win32/Win32HidSearch.h"

#include <cstddef>
#include <cwchar>
#include <memory>
#include <new>

namespace {

// One present interface's detail record, as SetupAPI sizes it.
class DetailRecord {
public:
    // SizeUnknown and ReadFailed end the walk; NoMemory passes this index over.
    enum class Outcome { Read, SizeUnknown, NoMemory, ReadFailed };

    Outcome Load(Win32HidCalls& calls, HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data)
    {
        // The first call passes no buffer and is expected to fail; it serves only to fill in
        // `required`, so its result is ignored and a size still at 0 is the sign of trouble.
        DWORD required = 0;
        calls.SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required);
        if (required == 0) return Outcome::SizeUnknown;
        bytes_.reset(new (std::nothrow) std::uint8_t[required]);
        // A record smaller than its fixed part is passed over as well, which keeps the cbSize
        // write below inside the buffer.
        if (!bytes_ || required < kDetailRecordFixedSize) return Outcome::NoMemory;
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(bytes_.get());
        // SetupAPI expects the size of the fixed part here, not of the whole allocation, which
        // goes in as an argument.
        detail->cbSize = kDetailRecordFixedSize;
        if (!calls.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr))
            return Outcome::ReadFailed;
        // The path ends inside the record even if SetupAPI did not end it.
        const std::size_t chars = (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        // For a record of 108 bytes with the path at offset 4, at most (108 - 4) / 2 = 52
        // characters are looked at.
        path_.assign(detail->DevicePath, wcsnlen(detail->DevicePath, chars));
        return Outcome::Read;
    }

    const std::wstring& Path() const { return path_; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::wstring path_;
};

// Opens one tagged interface and reads its attributes; false when it
// cannot be opened.
bool OpenInterface(Win32HidCalls& calls, const std::wstring& path, OpenedHidInterface& opened)
{
    opened.path = path;
    opened.handle = calls.CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    if (opened.handle == INVALID_HANDLE_VALUE) return false;
    // HidD_GetAttributes needs Size set beforehand. If it fails, the interface still counts as
    // opened, and the callback sees attributesRead as false.
    opened.attributes.Size = sizeof opened.attributes;
    opened.attributesRead = calls.HidD_GetAttributes(opened.handle, &opened.attributes) != FALSE;
    return true;
}

}  // namespace

HANDLE WalkHidInterfaces(Win32HidCalls& calls, const std::function<InterfaceVerdict(const OpenedHidInterface&)>& judge)
{
    GUID hidGuid{};
    calls.HidD_GetHidGuid(&hidGuid);
    const HDEVINFO set = calls.SetupDiGetClassDevsW(&hidGuid, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    HANDLE kept = INVALID_HANDLE_VALUE;
    for (DWORD index = 0; index < kHidScanLimit && kept == INVALID_HANDLE_VALUE; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        // Without a device set no index yields an interface.
        if (set == INVALID_HANDLE_VALUE || !calls.SetupDiEnumDeviceInterfaces(set, &hidGuid, index, &data)) continue;
        DetailRecord record;
        const DetailRecord::Outcome outcome = record.Load(calls, set, data);
        if (outcome == DetailRecord::Outcome::NoMemory) continue;
        if (outcome != DetailRecord::Outcome::Read) break;
        if (record.Path().find(kUpdateInterfaceTag) == std::wstring::npos) continue;
        OpenedHidInterface opened;
        if (!OpenInterface(calls, record.Path(), opened)) continue;
        opened.port = calls.UsbPortLocation(set, &data);
        if (judge(opened) == InterfaceVerdict::Keep)
            kept = opened.handle;
        else
            calls.CloseHandle(opened.handle);
    }
    if (set != INVALID_HANDLE_VALUE) calls.SetupDiDestroyDeviceInfoList(set);
    return kept;
}
