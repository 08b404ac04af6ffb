#pragma once
#include <memory>

#include "hid/HidBackend.h"

// Real devices through hidapi on hidraw. Device-change notices come from a
// source of their own (UdevDeviceChanges).
class HidapiBackend : public HidBackend {
public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidInterfaceInfo> Enumerate() override;
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length,
              int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;
    bool PermissionDenied(const std::string& path) override;
    // The rule folders, udev's database, logind and the node (NodeAccessProbe).
    NodeAccess AccessOf(const std::string& path) override;
    // hid_error of the handle's device, as it stood right after the failed call.
    HidFailure LastError(DeviceHandle handle) override;
    // The USB port path read from sysfs when the handle was opened.
    std::string PortOf(DeviceHandle handle) override;
    std::string SerialOf(DeviceHandle handle) override;

private:
    struct State;
    std::unique_ptr<State> state_;
};
