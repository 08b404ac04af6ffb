#pragma once
#include <cstddef>
#include <cstdint>

#include "hid/DeviceHandle.h"

class HidBackend;

// Device access: finds a keyboard's or dongle's update interface and moves
// one 64-byte report at a time with bounded waits. Holds no state of its
// own, so one object serves every thread at once.
class CHid {
public:
    static constexpr int ScanLimit = 128;      // interfaces looked at per search
    static constexpr int UpdateInterface = 2;  // USB interface that speaks the protocol
    static constexpr const char* InterfaceTag = "mi_02";
    static constexpr int WriteWaitMs = 10;
    static constexpr int ReadWaitMs = 1000;

    explicit CHid(HidBackend& backend) : backend_(backend) {}
    virtual ~CHid() = default;

    // Opens the first update interface (in enumeration order, among the
    // first ScanLimit) whose vendor and product match on their low 16 bits.
    // Returns 1 with handle open, else 0 with handle = kNoDevice.
    int FindDevice(DeviceHandle& handle, std::uint32_t vendorId, std::uint32_t productId);

    // 1 when the report was written within WriteWaitMs, else -1.
    int WriteReport(DeviceHandle handle, const std::uint8_t* report, std::size_t length);

    // 1 when a report was read within ReadWaitMs, else -1.
    int ReadReport(DeviceHandle handle, std::uint8_t* report, std::size_t length);

    // Drops the input reports already waiting on the handle, without waiting.
    // Returns how many were dropped.
    int DrainReports(DeviceHandle handle);

    // Releases a handle; kNoDevice does nothing.
    void CloseHandle(DeviceHandle handle);

    HidBackend& Backend() { return backend_; }

private:
    HidBackend& backend_;
};
