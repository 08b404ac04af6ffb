#include "hid/win32/Win32HidBackend.h"

#include <string>
#include <utility>

#include "hid/win32/CommandCollection.h"
#include "hid/win32/GoneErrors.h"
#include "hid/win32/SystemErrorText.h"
#include "hid/win32/Win32HidSearch.h"
#include "system/win32/WideText.h"

namespace {

HANDLE ToHandle(DeviceHandle handle) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)); }

DeviceHandle ToDeviceHandle(HANDLE handle) { return static_cast<DeviceHandle>(reinterpret_cast<intptr_t>(handle)); }

// A negative timeout becomes 0: -1 cast to DWORD would be INFINITE, and the wait might never end.
DWORD WaitMs(int timeoutMs) { return timeoutMs <= 0 ? 0 : static_cast<DWORD>(timeoutMs); }

// Taken right after the call that failed, before anything else can change it.
// A device that has left the bus is told apart from one that refused.
HidFailure LastSystemError(Win32HidCalls& calls)
{
    const DWORD code = ::GetLastError();
    if (FailureMeansDeviceGone(code, calls.LastNtStatus())) return HidFailure::GoneBecause(SystemErrorText(code));
    return HidFailure::FailedBecause(SystemErrorText(code));
}

}  // namespace

// Members are built in the order the class declares them, so ownCalls_ exists before calls_ refers
// to it, and pending_ comes after both.
Win32HidBackend::Win32HidBackend()
    : ownCalls_(std::make_unique<SystemWin32HidCalls>()), calls_(*ownCalls_), pending_(calls_)
{
}

Win32HidBackend::Win32HidBackend(Win32HidCalls& calls) : calls_(calls), pending_(calls_) {}

Win32HidBackend::~Win32HidBackend() = default;

namespace {

// The serial number the device reports; "" for none. A USB string holds at
// most 126 UTF-16 units; one more for the terminating zero.
std::string SerialNumber(Win32HidCalls& calls, HANDLE device)
{
    wchar_t serial[128] = {};
    if (!calls.HidD_GetSerialNumberString(device, serial, sizeof serial - sizeof serial[0])) return {};
    return Utf8FromWide(serial);
}

}  // namespace

std::vector<HidInterfaceInfo> Win32HidBackend::Enumerate()
{
    std::vector<HidInterfaceInfo> found;
    WalkHidInterfaces(calls_, [this, &found](const OpenedHidInterface& opened) {
        if (opened.attributesRead)
            found.push_back({Utf8FromWide(opened.path), opened.attributes.VendorID, opened.attributes.ProductID, 2,
                             Utf8FromWide(opened.port), SerialNumber(calls_, opened.handle)});
        return InterfaceVerdict::Close;
    });
    return found;
}

std::optional<DeviceHandle> Win32HidBackend::FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                                       const std::string& port)
{
    const auto vendor = static_cast<USHORT>(vendorId);
    const auto product = static_cast<USHORT>(productId);
    const std::wstring wantedPort = WideFromUtf8(port);
    std::map<std::wstring, std::uint64_t> departed;
    {
        std::lock_guard lock(keptMutex_);
        departed = departed_;
    }
    KeptInterface keptFor;
    // Of the matching departed paths seen, the one that left longest ago.
    std::optional<std::wstring> earliestDeparted;
    std::uint64_t earliestDeparture = 0;
    // Keeps the first match that is not departed, or with `only`, the match at that path.
    const auto walk = [&](const std::wstring* only) {
        return WalkHidInterfaces(calls_, [&](const OpenedHidInterface& opened) {
            const bool atPort = wantedPort.empty() || opened.port.empty() || opened.port == wantedPort;
            // Of the device's collections, only one with command-sized reports will do.
            const bool matches = opened.attributesRead && opened.attributes.VendorID == vendor &&
                                 opened.attributes.ProductID == product && atPort &&
                                 CarriesCommandReports(calls_, opened.handle);
            if (!matches || (only != nullptr && opened.path != *only)) return InterfaceVerdict::Close;
            const auto gone = departed.find(opened.path);
            if (only == nullptr && gone != departed.end()) {
                if (!earliestDeparted || gone->second < earliestDeparture) {
                    earliestDeparted = opened.path;
                    earliestDeparture = gone->second;
                }
                return InterfaceVerdict::Close;
            }
            keptFor = {opened.path, Utf8FromWide(opened.port)};
            return InterfaceVerdict::Keep;
        });
    };
    HANDLE kept = walk(nullptr);
    // Nothing else matches: the device may be back at a departed path, the
    // one that left longest ago the likeliest (wine numbers a device one past
    // those still listed, so with them gone it gets the first one's path).
    if (kept == INVALID_HANDLE_VALUE && earliestDeparted) kept = walk(&*earliestDeparted);
    const DeviceHandle handle = ToDeviceHandle(kept);
    if (handle != kNoDevice) {
        std::lock_guard lock(keptMutex_);
        kept_[handle] = std::move(keptFor);
    }
    return handle;
}

std::string Win32HidBackend::PortOf(DeviceHandle handle)
{
    std::lock_guard lock(keptMutex_);
    const auto found = kept_.find(handle);
    return found == kept_.end() ? std::string() : found->second.port;
}

DeviceHandle Win32HidBackend::Open(const std::string& path)
{
    const HANDLE handle = calls_.CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_OVERLAPPED);
    return ToDeviceHandle(handle);
}

int Win32HidBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    pending_.Reap();
    std::unique_ptr<OverlappedWrite> write = pending_.Prepare(ToHandle(handle), data, length);
    if (write == nullptr) {
        NoteOutcome(handle, LastSystemError(calls_));
        return -1;
    }
    const BOOL started = calls_.WriteFile(write->device, write->bytes.data(), static_cast<DWORD>(length),
                                          &write->overlapped);
    if (!started && ::GetLastError() != ERROR_IO_PENDING) {
        NoteOutcome(handle, LastSystemError(calls_));
        pending_.Free(std::move(write));  // never started: nothing to wait for
        return -1;
    }
    if (::WaitForSingleObject(write->overlapped.hEvent, WaitMs(timeoutMs)) != WAIT_OBJECT_0) {
        pending_.Keep(std::move(write));  // it finishes or fails by itself
        NoteOutcome(handle,
                    HidFailure::TimedOutBecause("the write did not end within " + std::to_string(timeoutMs) + " ms"));
        return -1;
    }
    DWORD written = 0;
    const BOOL ok = calls_.GetOverlappedResult(write->device, &write->overlapped, &written, FALSE);
    NoteOutcome(handle, ok ? HidFailure{} : LastSystemError(calls_));
    pending_.Free(std::move(write));
    return ok ? 1 : -1;
}

int Win32HidBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const HANDLE device = ToHandle(handle);
    OVERLAPPED overlapped{};
    overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        NoteOutcome(handle, LastSystemError(calls_));
        return -1;
    }
    int result = -1;
    HidFailure failure = HidFailure::TimedOutBecause("no report came within " + std::to_string(timeoutMs) + " ms");
    DWORD got = 0;
    const BOOL started = calls_.ReadFile(device, data, static_cast<DWORD>(length), &overlapped);
    if (!started && ::GetLastError() != ERROR_IO_PENDING) {
        failure = LastSystemError(calls_);
    } else {
        if (::WaitForSingleObject(overlapped.hEvent, WaitMs(timeoutMs)) == WAIT_OBJECT_0) {
            if (!calls_.GetOverlappedResult(device, &overlapped, &got, FALSE)) failure = LastSystemError(calls_);
            else if (got > 0) result = 1;
            else failure = HidFailure::FailedBecause("the read ended without a report");
        } else {
            // Still running: it must have ended before `data` goes back to the
            // caller. Only this read is cancelled: CancelIo would end every I/O
            // this thread started on the handle, a kept write included.
            calls_.CancelIoEx(device, &overlapped);
            // It may have taken a report off the driver's queue just before the
            // cancel: that report is no one else's, so it is the answer.
            if (calls_.GetOverlappedResult(device, &overlapped, &got, TRUE) && got > 0) result = 1;
        }
    }
    ::CloseHandle(overlapped.hEvent);
    NoteOutcome(handle, result == 1 ? HidFailure{} : failure);
    return result;
}

void Win32HidBackend::Close(DeviceHandle handle)
{
    if (handle == kNoDevice) return;
    pending_.EndAllOn(ToHandle(handle));
    calls_.CloseHandle(ToHandle(handle));
    const bool gone = failures_.Last(handle).kind == HidFailure::Kind::Gone;
    failures_.Forget(handle);
    std::lock_guard lock(keptMutex_);
    const auto found = kept_.find(handle);
    if (found == kept_.end()) return;
    // Remembered until a handle on the same path is closed in good health.
    if (gone) departed_[found->second.path] = ++departures_;
    else departed_.erase(found->second.path);
    kept_.erase(found);
}

HidFailure Win32HidBackend::LastError(DeviceHandle handle) { return failures_.Last(handle); }

// A handle whose device has left never works again, yet under wine a read
// on it can still run into its wait rather than fail (wine's bus may not
// have seen the device go): that wait must not hide the departure. A
// success, or an error of its own, replaces it.
void Win32HidBackend::NoteOutcome(DeviceHandle handle, HidFailure failure)
{
    if (failure.kind == HidFailure::Kind::TimedOut && failures_.Last(handle).kind == HidFailure::Kind::Gone) return;
    failures_.Note(handle, std::move(failure));
}

std::size_t Win32HidBackend::PendingWriteCount()
{
    pending_.Reap();
    return pending_.Count();
}
