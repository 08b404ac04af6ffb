#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "emulator/EmulatedProduct.h"

// A device leaving the bus after a restart, or coming back after a restart
// or a replug. A return whose generation is stale (the device left again
// since) is ignored.
struct BusEvent {
    enum class Kind { LeaveForRestart, Return } kind = Kind::Return;
    EmulatedProduct device = EmulatedProduct::Keyboard;
    std::uint32_t generation = 0;
    bool commandedRestart = false;  // a restart command, not a replug
};

// Bus events waiting for their time, earliest first; equal times keep the
// order in which they were scheduled.
class BusEvents {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    void Schedule(TimePoint at, const BusEvent& event) { events_.emplace(at, event); }

    bool Empty() const { return events_.empty(); }
    TimePoint NextTime() const { return events_.begin()->first; }

    std::vector<BusEvent> TakeDue(TimePoint now)
    {
        std::vector<BusEvent> due;
        while (!events_.empty() && events_.begin()->first <= now) {
            due.push_back(events_.begin()->second);
            events_.erase(events_.begin());
        }
        return due;
    }

private:
    std::multimap<TimePoint, BusEvent> events_;
};
