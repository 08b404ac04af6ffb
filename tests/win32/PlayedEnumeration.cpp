/*
 * Answers the SetupAPI, hid.dll and file calls of a device search from a list of played
 * interfaces, so the search runs without hardware. An interface is carried from call to call:
 * enumeration stores its index in the interface data, the detail call turns that into a path,
 * opening the path gives a handle, and the later device calls look the interface up by that
 * handle. Opens, attribute and capability reads, writes, closes and the set's release go into one
 * log in call order, failed ones included; the indices asked for are recorded apart.
 */
#include "tests/win32/PlayedEnumeration.h"

#include <algorithm>
#include <cstring>

#include "system/win32/WideText.h"

namespace {
// Only ever compared, never dereferenced: any value that is neither null nor INVALID_HANDLE_VALUE
// will do.
const HDEVINFO PlayedSet = reinterpret_cast<HDEVINFO>(static_cast<std::uintptr_t>(0x5E7));
}

std::string Narrow(const std::wstring& text) { return Utf8FromWide(text); }

// Goes by the index an interface was given, not its place in the list, so a list can have gaps:
// with a single interface at 60, indices 0 to 59 give null.
const PlayedInterface* PlayedEnumeration::At(DWORD index) const
{
    for (const PlayedInterface& played : interfaces_)
        if (played.index == index) return &played;
    return nullptr;
}

// Null for a handle never given out or already closed. The pointer leads into interfaces_, so that
// list must stay as it is while a handle is open.
const PlayedInterface* PlayedEnumeration::Opened(HANDLE handle) const
{
    const auto it = open_.find(handle);
    return it == open_.end() ? nullptr : it->second;
}

// Empty when the handle is not open, which lets a test compare a search that kept nothing with an
// expected path of "".
std::string PlayedEnumeration::PathOf(HANDLE handle) const
{
    const PlayedInterface* played = Opened(handle);
    return played == nullptr ? "" : Narrow(played->path);
}

void PlayedEnumeration::HidD_GetHidGuid(GUID* hidGuid) { *hidGuid = kPlayedHidClass; }

HDEVINFO PlayedEnumeration::SetupDiGetClassDevsW(const GUID* classGuid, DWORD flags)
{
    enumeratedClass = *classGuid;
    classFlags = flags;
    return noDeviceSet_ ? INVALID_HANDLE_VALUE : PlayedSet;
}

BOOL PlayedEnumeration::SetupDiEnumDeviceInterfaces(HDEVINFO set, const GUID* classGuid, DWORD memberIndex,
                                                    SP_DEVICE_INTERFACE_DATA* data)
{
    // Recorded before the checks, so indices with no interface count as asked for too.
    askedIndices.push_back(memberIndex);
    const PlayedInterface* played = At(memberIndex);
    // A gap gives the same error as the end of the list; a caller that stops at the first failure
    // never reaches an interface beyond a gap.
    if (set != PlayedSet || !IsEqualGUID(*classGuid, kPlayedHidClass) || played == nullptr ||
        data->cbSize != sizeof *data) {
        ::SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    // The detail and location calls find the interface by this and do not check for null, so they
    // need data filled in by a successful enumeration.
    data->Reserved = memberIndex;
    return TRUE;
}

// As SetupAPI does: the size query fails with ERROR_INSUFFICIENT_BUFFER and
// gives the size; a record whose size field is not the fixed part's is refused.
BOOL PlayedEnumeration::SetupDiGetDeviceInterfaceDetailW(HDEVINFO, SP_DEVICE_INTERFACE_DATA* data,
                                                         SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail,
                                                         DWORD detailSize, DWORD* requiredSize)
{
    const PlayedInterface* played = At(static_cast<DWORD>(data->Reserved));
    // In bytes, terminator included: the path starts at offset 4, so 10 characters need 4 + 11 * 2
    // = 26.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (played->path.size() + 1) * sizeof(WCHAR));
    if (detail == nullptr) {
        if (requiredSize != nullptr) *requiredSize = played->detailSizeFails ? 0 : needed;
        ::SetLastError(played->detailSizeFails ? ERROR_INVALID_PARAMETER : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    detailSizeFields.push_back(detail->cbSize);
    if (played->detailReadFails || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W) || detailSize < needed) {
        ::SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    std::memcpy(detail->DevicePath, played->path.c_str(), (played->path.size() + 1) * sizeof(WCHAR));
    return TRUE;
}

std::wstring PlayedEnumeration::UsbPortLocation(HDEVINFO, SP_DEVICE_INTERFACE_DATA* data)
{
    return At(static_cast<DWORD>(data->Reserved))->location;
}

BOOL PlayedEnumeration::SetupDiDestroyDeviceInfoList(HDEVINFO set)
{
    log.push_back(set == PlayedSet ? "destroy" : "destroy a stranger");
    return TRUE;
}

HANDLE PlayedEnumeration::CreateFileW(const wchar_t* path, DWORD access, DWORD shareMode, DWORD disposition,
                                      DWORD flags)
{
    // Logged before the outcome is known: an interface that refuses to open still shows up among
    // the opened paths.
    log.push_back("open " + Narrow(path));
    openAccess = access, openShare = shareMode, openDisposition = disposition, openFlags = flags;
    for (const PlayedInterface& played : interfaces_) {
        if (played.path != path) continue;
        if (played.openFails) break;
        // Each open gets a new value, so a closed handle does not come back to life when the same
        // path is opened again.
        const HANDLE handle = reinterpret_cast<HANDLE>(nextHandle_++);
        open_[handle] = &played;
        return handle;
    }
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
}

BOOLEAN PlayedEnumeration::HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length)
{
    const PlayedInterface* played = Opened(device);
    if (played == nullptr || length < sizeof(wchar_t)) return FALSE;
    const auto serial = serials.find(played->index);
    if (serial == serials.end()) return FALSE;
    // The length is in bytes and one unit is kept for the terminator: 8 bytes hold 3 characters, a
    // longer serial is cut. The check above keeps the subtraction from going below zero.
    const std::size_t units = std::min<std::size_t>(serial->second.size(), length / sizeof(wchar_t) - 1);
    auto* out = static_cast<wchar_t*>(buffer);
    std::copy_n(serial->second.data(), units, out);
    out[units] = L'\0';
    return TRUE;
}

BOOLEAN PlayedEnumeration::HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes)
{
    const PlayedInterface* played = Opened(device);
    log.push_back("attributes " + PathOf(device));
    if (played == nullptr || played->attributesFail || attributes->Size != sizeof *attributes) return FALSE;
    attributes->VendorID = played->vendor;
    attributes->ProductID = played->product;
    attributes->VersionNumber = 0x0100;
    return TRUE;
}

BOOL PlayedEnumeration::WriteFile(HANDLE file, const void*, DWORD length, OVERLAPPED* overlapped)
{
    const PlayedInterface* played = Opened(file);
    log.push_back("write " + PathOf(file));
    // A departed interface still opens and tells its attributes; only the write shows that it is
    // gone, through the error set here.
    if (played == nullptr || played->departed) {
        ::SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // The write ends at once: the count is left where GetOverlappedResult below picks it up, and
    // the event is set so that a wait on it returns.
    overlapped->InternalHigh = length;
    ::SetEvent(overlapped->hEvent);
    return TRUE;
}

BOOL PlayedEnumeration::GetOverlappedResult(HANDLE, OVERLAPPED* overlapped, DWORD* transferred, BOOL)
{
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    return TRUE;
}

BOOL PlayedEnumeration::CloseHandle(HANDLE object)
{
    // Logged before the erase, since the path can no longer be found after it.
    log.push_back("close " + PathOf(object));
    return open_.erase(object) == 1 ? TRUE : FALSE;
}

// The preparsed data handed out is the played interface itself.
BOOLEAN PlayedEnumeration::HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data)
{
    const PlayedInterface* played = Opened(device);
    log.push_back("caps " + PathOf(device));
    if (played == nullptr || played->capsFail) return FALSE;
    *data = reinterpret_cast<PHIDP_PREPARSED_DATA>(const_cast<PlayedInterface*>(played));
    // Counts data handed out and not yet freed. A search that frees what it took ends at 0; a free
    // too many would show as -1.
    ++preparsedHeld_;
    return TRUE;
}

BOOLEAN PlayedEnumeration::HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data)
{
    --preparsedHeld_;
    return data != nullptr;
}

// Reads the interface straight from the data pointer, without a handle. Apart from the two report
// lengths, every capability stays zero.
NTSTATUS PlayedEnumeration::HidP_GetCaps(PHIDP_PREPARSED_DATA data, HIDP_CAPS* caps)
{
    const auto* played = reinterpret_cast<const PlayedInterface*>(data);
    *caps = HIDP_CAPS{};
    caps->InputReportByteLength = played->inputBytes;
    caps->OutputReportByteLength = played->outputBytes;
    return HIDP_STATUS_SUCCESS;
}
