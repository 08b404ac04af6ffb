#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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

    // The same search, limited to a device plugged into USB `port` (as
    // HidInterfaceInfo names it). An empty `port`, or a system that does
    // not tell ports, searches as FindDevice does.
    int FindDeviceAt(DeviceHandle& handle, std::uint32_t vendorId, std::uint32_t productId, const std::string& port);

    // True when the handle's last write or read failed because its device
    // has left the bus, not because it refused or was slow.
    bool DeviceGone(DeviceHandle handle);

    // The USB port of the handle's device; empty when the system does not tell.
    std::string PortOf(DeviceHandle handle);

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
