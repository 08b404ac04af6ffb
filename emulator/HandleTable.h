#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "hid/DeviceHandle.h"
#include "protocol/Reports.h"

// One HID interface of the emulated bus: whose it is and its number.
// owner 0 and 1 are the keyboard and the dongle, 2 + i the i-th unrelated device.
struct InterfaceKey {
    int owner = 0;
    int number = 0;
    bool operator==(const InterfaceKey&) const = default;
};

// Open handles and their input queues, as hidraw keeps them: every handle
// open on an interface gets its own copy of every input report, and reports
// wait in the queue until read. Not locked: the backend guards it.
class HandleTable {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::size_t QueueLimit = 64;  // like hidraw, newer reports are dropped when full

    DeviceHandle Open(InterfaceKey key);
    void Close(DeviceHandle handle);

    std::optional<InterfaceKey> KeyOf(DeviceHandle handle) const;  // none: unknown handle
    bool IsAlive(DeviceHandle handle) const;
    std::size_t OpenCount() const { return handles_.size(); }  // dead or alive, until closed

    // Queues `report` for every live handle on `key`, readable from `due`.
    void Deliver(InterfaceKey key, const Report& report, TimePoint due);

    // The owner left the bus: its handles fail from now on. Reports already
    // due stay readable, the ones still on their way are lost.
    void KillOwner(int owner, TimePoint now);

    // Takes the earliest report due by `now`, in order of due time, then of delivery.
    std::optional<Report> TakeDue(DeviceHandle handle, TimePoint now);
    std::optional<TimePoint> NextDue(DeviceHandle handle) const;

private:
    struct Pending {
        TimePoint due;
        std::uint64_t sequence;
        Report report;
    };
    struct OpenHandle {
        InterfaceKey key;
        bool alive = true;
        std::vector<Pending> queue;
    };

    std::map<DeviceHandle, OpenHandle> handles_;
    DeviceHandle nextHandle_ = 1;
    std::uint64_t nextSequence_ = 0;
};
