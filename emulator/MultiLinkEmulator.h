#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "emulator/EmulatorBackend.h"
#include "emulator/Scenario.h"
#include "hid/DeviceChangeSource.h"
#include "hid/HidBackend.h"

// Several emulated keyboards and dongles on one bus: the scenario's first
// pair and one more pair for each of its `links`, each pair an
// EmulatorBackend of its own (its own clock, USB frames, faults, restarts
// and lock), so that a slow or faulty link never holds up another. Lists
// them in link order; the first link's paths are the single emulator's,
// the second link's keyboard is "emu/link2/4b3d-7a11/mi_02". Every call is
// thread-safe; a call on one handle reaches only its link.
class MultiLinkEmulator : public HidBackend, public DeviceChangeSource {
public:
    // Builds one link per pair; the n-th further link's devices sit on ports
    // 1-(2n+1) and 1-(2n+2) unless the scenario names others, and every link
    // runs at the first one's time scale.
    explicit MultiLinkEmulator(const Scenario& scenario);
    ~MultiLinkEmulator() override;

    std::size_t LinkCount() const { return links_.size(); }
    // The link's own emulator, for inspection and control.
    EmulatorBackend& Link(std::size_t index) { return *links_[index]; }

    std::vector<HidInterfaceInfo> Enumerate() override;
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;
    bool PermissionDenied(const std::string& path) override;
    HidFailure LastError(DeviceHandle handle) override;
    std::string PortOf(DeviceHandle handle) override;
    std::string SerialOf(DeviceHandle handle) override;
    // The notices of every link, one at a time.
    void SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener) override;

private:
    struct Inner {
        std::size_t link = 0;
        DeviceHandle handle = kNoDevice;
    };
    // The link whose path this is, and the path as that link names it.
    std::pair<std::size_t, std::string> Split(const std::string& path) const;
    std::string Prefix(std::size_t link) const;
    // kNoDevice in `handle` for a handle this bus never gave out.
    Inner Find(DeviceHandle handle) const;

    std::vector<std::unique_ptr<EmulatorBackend>> links_;
    mutable std::mutex mutex_;
    std::map<DeviceHandle, Inner> handles_;
    DeviceHandle nextHandle_ = 1;
    // One notice at a time, whichever link raised it; recursive: a listener
    // may call back into the bus.
    std::recursive_mutex listenerMutex_;
    std::function<void(std::uint32_t)> listener_;
};
