#pragma once
// Windows only: the walk over the present HID interfaces that finding a
// device is made of.
#include <cstdint>
#include <functional>
#include <string>

#include "hid/win32/Win32HidCalls.h"

// Member indices looked at in one walk, and the path marker of USB
// interface 2 (case-sensitive, as Windows writes it).
inline constexpr DWORD kHidScanLimit = 128;
inline constexpr const wchar_t* kUpdateInterfaceTag = L"mi_02";

// The detail record's size field holds the size of its fixed part, which
// depends on the bitness built (8 in a 64-bit process, 6 in a 32-bit one).
inline constexpr DWORD kDetailRecordFixedSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
static_assert(kDetailRecordFixedSize == (sizeof(void*) == 8 ? 8 : 6));

// An interface that passed the path test and was opened.
struct OpenedHidInterface {
    std::wstring path;
    std::wstring port;  // Win32HidCalls::UsbPortLocation; empty when not told
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool attributesRead = false;
    HIDD_ATTRIBUTES attributes{};
};

// What the walk does with an opened interface: Keep ends the walk and
// leaves the handle open for the caller; Close closes it and goes on.
enum class InterfaceVerdict { Keep, Close };

// Walks member indices 0..kHidScanLimit-1 of the present HID interfaces in
// order: an index without an interface is passed over, a detail record whose
// size or contents cannot be read ends the walk, a path without
// kUpdateInterfaceTag is never opened, an interface that cannot be opened is
// passed over. Every opened interface (with its attributes, when they could
// be read) goes to `judge`. Returns the handle judged Keep, else
// INVALID_HANDLE_VALUE. Releases every record and the device set.
HANDLE WalkHidInterfaces(Win32HidCalls& calls, const std::function<InterfaceVerdict(const OpenedHidInterface&)>& judge);
