#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/DeviceAddress.h"
#include "hid/ForwardingBackend.h"

// The devices as a search for one of them sees them: of one product, only
// the device at one address is listed; every other device stays as it is.
// Whatever looks for "the first keyboard" (the dialog's checks, its update
// request, the wait after the restart) then finds the one chosen, by the
// very rules it has always used.
class ChosenDeviceBackend : public ForwardingBackend {
public:
    ChosenDeviceBackend(HidBackend& inner, std::uint16_t vendorId, std::uint16_t productId, std::string address)
        : ForwardingBackend(inner), vendorId_(vendorId), productId_(productId), address_(std::move(address))
    {
    }

    std::vector<HidInterfaceInfo> Enumerate() override
    {
        std::vector<HidInterfaceInfo> listed;
        for (HidInterfaceInfo& info : Inner().Enumerate())
            if (!Hidden(info)) listed.push_back(std::move(info));
        return listed;
    }

    // The chosen product is searched in the filtered list; others as the inner backend searches.
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::string& port) override
    {
        if (vendorId == vendorId_ && productId == productId_) return std::nullopt;
        return Inner().FindFirst(vendorId, productId, port);
    }

private:
    bool Hidden(const HidInterfaceInfo& info) const
    {
        return info.vendorId == vendorId_ && info.productId == productId_ && DeviceAddress(info) != address_;
    }

    std::uint16_t vendorId_;
    std::uint16_t productId_;
    std::string address_;
};
