#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hid/DeviceHandle.h"

class HidBackend;
struct HidInterfaceInfo;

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
    // HidInterfaceInfo names it) and, where both it and `serial` are known,
    // reporting that serial number. An empty `port` or `serial`, or a
    // system that does not tell them, searches as FindDevice does.
    int FindDeviceAt(DeviceHandle& handle, std::uint32_t vendorId, std::uint32_t productId, const std::string& port,
                     const std::string& serial = {});

    // The serial number of the handle's device; empty when it reports none.
    std::string SerialOf(DeviceHandle handle);

    // Every attached device's update interface whose vendor and product
    // match (on their low 16 bits; product 0 matches any of the vendor's),
    // by FindDevice's rules (the first ScanLimit interfaces, interface 2),
    // in enumeration order, each device once (one entry per port, or per
    // path where the system tells no port).
    std::vector<HidInterfaceInfo> ListDevices(std::uint32_t vendorId, std::uint32_t productId);

    // Opens a device ListDevices listed; 1 with `handle` open, else 0 with
    // handle = kNoDevice.
    int OpenListed(DeviceHandle& handle, const HidInterfaceInfo& listed);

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
