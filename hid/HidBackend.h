#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hid/DeviceHandle.h"
#include "hid/HidFailure.h"
#include "hid/NodeAccess.h"

// One HID interface as the platform lists it.
struct HidInterfaceInfo {
    HidInterfaceInfo() = default;
    HidInterfaceInfo(std::string path_, std::uint16_t vendorId_, std::uint16_t productId_, int interfaceNumber_,
                     std::string port_ = {}, std::string serial_ = {})
        : path(std::move(path_)),
          vendorId(vendorId_),
          productId(productId_),
          interfaceNumber(interfaceNumber_),
          port(std::move(port_)),
          serial(std::move(serial_))
    {
    }

    std::string path;          // platform path (hidraw node, or an emulator path)
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    int interfaceNumber = -1;  // USB interface number, -1 when unknown
    // Where the device is plugged in, as the system names the USB port
    // ("1-4.2" on Linux); empty when the system does not tell. A device
    // that comes back to the same port is the same device.
    std::string port;
    // The serial number the device reports in its USB descriptor (UTF-8);
    // empty when it reports none.
    std::string serial;
};

// Device-change notice codes delivered to the dialog (by a DeviceChangeSource).
inline constexpr std::uint32_t kDeviceNodesChanged = 0x0007;
inline constexpr std::uint32_t kDeviceArrival = 0x8000;
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;

// The seam under CHid: real devices through hidapi, or the emulator.
// Every call is thread-safe; one handle is used by one thread at a time.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // The HID interfaces present now, in enumeration order.
    virtual std::vector<HidInterfaceInfo> Enumerate() = 0;

    // For a platform that learns an interface's vendor and product only by
    // opening it (Windows): the whole search in one walk, by the platform's
    // rules (the first ScanLimit entries, the "mi_02" marker before any
    // open, the first match kept open and no later interface opened).
    // `port`: only a device plugged into that USB port (as
    // HidInterfaceInfo names it); empty: any. nullopt: this backend lists
    // identities without opening, and CHid searches the list.
    virtual std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                                  const std::string& port)
    {
        (void)vendorId;
        (void)productId;
        (void)port;
        return std::nullopt;
    }

    // Opens an interface for reading and writing; kNoDevice on failure.
    // Several handles may be open on one interface at once.
    virtual DeviceHandle Open(const std::string& path) = 0;

    // Writes one report (report ID first). 1 when it finished within
    // timeoutMs, else -1.
    virtual int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length,
                      int timeoutMs) = 0;

    // Reads one input report into data. 1 when a report arrived within
    // timeoutMs (0 = only what is already waiting), else -1. The buffer is
    // never touched after the call returns.
    virtual int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length,
                     int timeoutMs) = 0;

    // True when the interface is there but this user may not open it (a
    // hidraw node without the udev rule). Only a diagnosis: Open decides.
    virtual bool PermissionDenied(const std::string& path)
    {
        (void)path;
        return false;
    }

    // What the system tells about why PermissionDenied(path) holds (the
    // permission hint's facts); `known` false from a backend that cannot tell.
    virtual NodeAccess AccessOf(const std::string& path)
    {
        (void)path;
        return {};
    }

    // The USB port of the device an open handle is on (HidInterfaceInfo's
    // `port` when it was opened); empty when unknown or not open.
    virtual std::string PortOf(DeviceHandle handle)
    {
        (void)handle;
        return {};
    }

    // The serial number the device of an open handle reports
    // (HidInterfaceInfo's `serial`); empty when it reports none or the
    // handle is not open.
    virtual std::string SerialOf(DeviceHandle handle)
    {
        (void)handle;
        return {};
    }

    // Releases a handle; kNoDevice is allowed and does nothing.
    virtual void Close(DeviceHandle handle) = 0;

    // Why the handle's last Write or Read answered -1, in the system's or
    // the emulator's words; Kind::None after a success or a Close, and from
    // a backend that keeps no reasons. For traces and records only: the
    // answer of the call itself stays 1 or -1.
    virtual HidFailure LastError(DeviceHandle handle)
    {
        (void)handle;
        return {};
    }
};
