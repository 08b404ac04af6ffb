#pragma once
#include <string>
#include <utility>
#include <vector>

#include "hid/HidBackend.h"

// A backend that passes every call on to another one. Layers that watch or
// shape the traffic (a trace file, a probe that can be stopped, test hooks,
// benchmark timers) derive from it and override only what they change, so
// that no call is ever forgotten on the way through.
class ForwardingBackend : public HidBackend {
public:
    explicit ForwardingBackend(HidBackend& inner) : inner_(inner) {}

    std::vector<HidInterfaceInfo> Enumerate() override { return inner_.Enumerate(); }
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::string& port) override
    {
        return inner_.FindFirst(vendorId, productId, port);
    }
    DeviceHandle Open(const std::string& path) override { return inner_.Open(path); }
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        return inner_.Write(handle, data, length, timeoutMs);
    }
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        return inner_.Read(handle, data, length, timeoutMs);
    }
    bool PermissionDenied(const std::string& path) override { return inner_.PermissionDenied(path); }
    std::string PortOf(DeviceHandle handle) override { return inner_.PortOf(handle); }
    std::string SerialOf(DeviceHandle handle) override { return inner_.SerialOf(handle); }
    NodeAccess AccessOf(const std::string& path) override { return inner_.AccessOf(path); }
    void Close(DeviceHandle handle) override { inner_.Close(handle); }
    HidFailure LastError(DeviceHandle handle) override { return inner_.LastError(handle); }

protected:
    HidBackend& Inner() { return inner_; }

private:
    HidBackend& inner_;
};
