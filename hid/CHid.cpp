#include "hid/CHid.h"

#include <algorithm>
#include <string_view>

#include "hid/HidBackend.h"

namespace {

// Only USB interface 2 speaks the update protocol. Paths that carry an
// interface marker (Windows-style "...&mi_02#...") must carry exactly this one,
// case-sensitively; hidraw paths carry none, and the interface number decides.
bool IsUpdateInterface(const HidInterfaceInfo& info)
{
    if (info.interfaceNumber != CHid::UpdateInterface) return false;
    std::string_view path = info.path;
    bool hasMarker = path.find("mi_") != std::string_view::npos ||
                     path.find("MI_") != std::string_view::npos ||
                     path.find("Mi_") != std::string_view::npos ||
                     path.find("mI_") != std::string_view::npos;
    return !hasMarker || path.find(CHid::InterfaceTag) != std::string_view::npos;
}

}  // namespace

int CHid::FindDevice(DeviceHandle& handle, std::uint32_t vendorId, std::uint32_t productId)
{
    return FindDeviceAt(handle, vendorId, productId, std::string());
}

int CHid::FindDeviceAt(DeviceHandle& handle, std::uint32_t vendorId, std::uint32_t productId, const std::string& port,
                       const std::string& serial)
{
    handle = kNoDevice;
    const auto vendor = static_cast<std::uint16_t>(vendorId & 0xFFFF);
    const auto product = static_cast<std::uint16_t>(productId & 0xFFFF);
    if (const std::optional<DeviceHandle> found = backend_.FindFirst(vendor, product, port)) {
        handle = *found;
        return handle != kNoDevice ? 1 : 0;
    }
    std::vector<HidInterfaceInfo> interfaces = backend_.Enumerate();
    const std::size_t limit = std::min<std::size_t>(interfaces.size(), ScanLimit);
    for (std::size_t index = 0; index < limit; ++index) {
        const HidInterfaceInfo& info = interfaces[index];
        // The identity is known from the enumeration, so an interface that
        // does not match is never opened.
        if (!IsUpdateInterface(info) || info.vendorId != vendor || info.productId != product)
            continue;
        if (!port.empty() && !info.port.empty() && info.port != port) continue;
        // Another device of the same product plugged into that port since is not the one.
        if (!serial.empty() && !info.serial.empty() && info.serial != serial) continue;
        DeviceHandle opened = backend_.Open(info.path);
        if (opened == kNoDevice) continue;
        handle = opened;
        return 1;
    }
    return 0;
}

std::vector<HidInterfaceInfo> CHid::ListDevices(std::uint32_t vendorId, std::uint32_t productId)
{
    const auto vendor = static_cast<std::uint16_t>(vendorId & 0xFFFF);
    const auto product = static_cast<std::uint16_t>(productId & 0xFFFF);
    std::vector<HidInterfaceInfo> interfaces = backend_.Enumerate();
    const std::size_t limit = std::min<std::size_t>(interfaces.size(), ScanLimit);
    std::vector<HidInterfaceInfo> listed;
    for (std::size_t index = 0; index < limit; ++index) {
        const HidInterfaceInfo& info = interfaces[index];
        if (!IsUpdateInterface(info) || info.vendorId != vendor || (product != 0 && info.productId != product))
            continue;
        // hidapi lists a node once per top-level collection, Windows a path per collection.
        const auto same = [&info](const HidInterfaceInfo& seen) {
            return info.port.empty() ? seen.path == info.path : seen.port == info.port;
        };
        if (std::none_of(listed.begin(), listed.end(), same)) listed.push_back(info);
    }
    return listed;
}

int CHid::OpenListed(DeviceHandle& handle, const HidInterfaceInfo& listed)
{
    handle = backend_.Open(listed.path);
    return handle != kNoDevice ? 1 : 0;
}

int CHid::WriteReport(DeviceHandle handle, const std::uint8_t* report, std::size_t length)
{
    return backend_.Write(handle, report, length, WriteWaitMs) == 1 ? 1 : -1;
}

int CHid::ReadReport(DeviceHandle handle, std::uint8_t* report, std::size_t length)
{
    return backend_.Read(handle, report, length, ReadWaitMs) == 1 ? 1 : -1;
}

int CHid::DrainReports(DeviceHandle handle)
{
    std::uint8_t scratch[64];
    int dropped = 0;
    // Bounded, so that a device flooding reports cannot hold the caller.
    while (dropped < 256 && backend_.Read(handle, scratch, sizeof scratch, 0) == 1) ++dropped;
    return dropped;
}

void CHid::CloseHandle(DeviceHandle handle)
{
    if (handle != kNoDevice) backend_.Close(handle);
}

bool CHid::DeviceGone(DeviceHandle handle)
{
    return handle != kNoDevice && backend_.LastError(handle).kind == HidFailure::Kind::Gone;
}

std::string CHid::PortOf(DeviceHandle handle) { return handle == kNoDevice ? std::string() : backend_.PortOf(handle); }

std::string CHid::SerialOf(DeviceHandle handle) { return handle == kNoDevice ? std::string() : backend_.SerialOf(handle); }
