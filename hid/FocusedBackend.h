#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/DeviceAddress.h"
#include "hid/ForwardingBackend.h"

// The devices as they are, until one of a product is focused on: from then
// until the focus ends, of that product only the device at one address is
// listed (as ChosenDeviceBackend shows it), every other device as it is.
// For an update of one device among several of its product, whose own
// calls (and their record) must not meet the others. Thread-safe.
class FocusedBackend : public ForwardingBackend {
public:
    explicit FocusedBackend(HidBackend& inner) : ForwardingBackend(inner) {}

    // Only the device of `productId` at `address` is shown of its product.
    void Focus(std::uint16_t vendorId, std::uint16_t productId, std::string address)
    {
        std::lock_guard lock(mutex_);
        focus_ = Choice{vendorId, productId, std::move(address)};
    }
    // Every device is shown again.
    void EndFocus()
    {
        std::lock_guard lock(mutex_);
        focus_.reset();
    }

    std::vector<HidInterfaceInfo> Enumerate() override
    {
        const std::optional<Choice> focus = Current();
        std::vector<HidInterfaceInfo> listed;
        for (HidInterfaceInfo& info : Inner().Enumerate())
            if (!focus || !focus->Hides(info)) listed.push_back(std::move(info));
        return listed;
    }

    // The focused product is searched in the filtered list; others as the inner backend searches.
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId,
                                          const std::string& port) override
    {
        const std::optional<Choice> focus = Current();
        if (focus && vendorId == focus->vendorId && productId == focus->productId) return std::nullopt;
        return Inner().FindFirst(vendorId, productId, port);
    }

private:
    struct Choice {
        std::uint16_t vendorId;
        std::uint16_t productId;
        std::string address;
        bool Hides(const HidInterfaceInfo& info) const
        {
            return info.vendorId == vendorId && info.productId == productId && DeviceAddress(info) != address;
        }
    };
    std::optional<Choice> Current()
    {
        std::lock_guard lock(mutex_);
        return focus_;
    }

    std::mutex mutex_;
    std::optional<Choice> focus_;
};
