#pragma once
// Windows only: HID interfaces through SetupAPI, hid.dll and overlapped file
// I/O. A DeviceHandle is the Windows file handle itself (INVALID_HANDLE_VALUE
// is -1, the same as kNoDevice).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "hid/HandleFailures.h"
#include "hid/HidBackend.h"
#include "hid/win32/PendingWrites.h"
#include "hid/win32/Win32HidCalls.h"

class Win32HidBackend : public HidBackend {
public:
    // The real Windows calls.
    Win32HidBackend();
    // Calls played by a test; `calls` outlives the backend.
    explicit Win32HidBackend(Win32HidCalls& calls);
    ~Win32HidBackend() override;
    Win32HidBackend(const Win32HidBackend&) = delete;
    Win32HidBackend& operator=(const Win32HidBackend&) = delete;

    // The interfaces whose path carries the "mi_02" marker, among member
    // indices 0..127, ending at a detail record that cannot be read. Their
    // vendor and product IDs are only known to hid.dll once an interface is
    // open, so each listed one has been opened and closed again; one that
    // cannot be opened or whose attributes cannot be read is left out.
    std::vector<HidInterfaceInfo> Enumerate() override;

    // CreateFileW shared for reading and writing, overlapped.
    DeviceHandle Open(const std::string& path) override;

    // An overlapped write of a copy of the report. When it has not ended
    // within timeoutMs the backend keeps the copy and its completion record
    // until it has, and the answer is -1. A write that failed is -1 too.
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;

    // An overlapped read straight into `data`. 1 when a report came within
    // timeoutMs; a read that ended with an error is -1; one still running
    // then is cancelled alone (writes still running on the handle go on) and
    // waited for, so `data` is never written after the call: -1, unless the
    // read completed with a report as it was cancelled, which is then 1.
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;

    // Ends the writes still running on the handle, then closes it.
    void Close(DeviceHandle handle) override;

    // What finding a device comes to on Windows in one walk: the first
    // tagged interface (in member-index order) whose attributes match the
    // vendor's and the product's low 16 bits, and whose collection carries
    // command reports (CarriesCommandReports), is kept open; every other
    // tagged interface up to it is opened, found not to match and closed;
    // none after it is opened. kNoDevice when there is none.
    // CHid's search goes through here.
    // With a `port`, an interface whose USB device tells another location
    // does not match (one that tells none does).
    // An interface whose last handle was closed after it failed as gone is
    // passed over for any other that matches, and kept only when none does
    // (the one of those that left longest ago): wine may go on listing a
    // departed device's interface, still opening and first, ahead of the one
    // the device came back as, and may give the one back a departed one's
    // path; Windows gives a device back at the same port the same path.
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::string& port) override;
    // The location of the USB device a handle FindFirst kept belongs to.
    std::string PortOf(DeviceHandle handle) override;

    // GetLastError's text as the failed call left it, or the wait that
    // ended first. A wait that ends first after a call found the device
    // gone leaves that answer in place.
    HidFailure LastError(DeviceHandle handle) override;

    // Writes left running and not yet freed (tests).
    std::size_t PendingWriteCount();

private:
    void NoteOutcome(DeviceHandle handle, HidFailure failure);

    std::unique_ptr<Win32HidCalls> ownCalls_;
    Win32HidCalls& calls_;
    PendingWrites pending_;
    HandleFailures failures_;
    // What FindFirst kept each handle for.
    struct KeptInterface {
        std::wstring path;
        std::string port;
    };
    std::mutex keptMutex_;  // guards the three below
    std::map<DeviceHandle, KeptInterface> kept_;
    // Paths last closed as gone, each with the count of departures at its latest.
    std::map<std::wstring, std::uint64_t> departed_;
    std::uint64_t departures_ = 0;
};
