/*
 * Keeps a separate queue of timed reports for each open handle. Deliver copies a report into the
 * queues of the live handles on an interface, and TakeDue hands it out once its time has come.
 * KillOwner marks handles dead but leaves them in the table until Close, so what had already
 * arrived can still be read.
 */
#include "emulator/HandleTable.h"

#include <algorithm>

namespace {

template <typename Queue>
auto Earliest(Queue& queue)
{
    // Queues are in order of delivery, not of due time, since a late reply can be due after one
    // queued later. An empty queue gives end().
    return std::min_element(queue.begin(), queue.end(), [](const auto& a, const auto& b) {
        return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
    });
}

}  // namespace

DeviceHandle HandleTable::Open(InterfaceKey key)
{
    const DeviceHandle handle = nextHandle_++;
    handles_[handle] = OpenHandle{key, true, {}};
    return handle;
}

void HandleTable::Close(DeviceHandle handle)
{
    handles_.erase(handle);
}

std::optional<InterfaceKey> HandleTable::KeyOf(DeviceHandle handle) const
{
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return std::nullopt;
    return it->second.key;
}

bool HandleTable::IsAlive(DeviceHandle handle) const
{
    const auto it = handles_.find(handle);
    return it != handles_.end() && it->second.alive;
}

void HandleTable::Deliver(InterfaceKey key, const Report& report, TimePoint due)
{
    for (auto& [handle, open] : handles_) {
        if (open.key == key && open.alive && open.queue.size() < QueueLimit)
            open.queue.push_back(Pending{due, nextSequence_, report});
    }
    // Raised once per delivery, so the copies in different queues share a number.
    ++nextSequence_;
}

void HandleTable::KillOwner(int owner, TimePoint now)
{
    for (auto& [handle, open] : handles_) {
        if (open.key.owner != owner) continue;
        // Nothing sets this back to true: when the device returns, a new handle has to be opened.
        open.alive = false;
        std::erase_if(open.queue, [now](const Pending& p) { return p.due > now; });
    }
}

std::optional<Report> HandleTable::TakeDue(DeviceHandle handle, TimePoint now)
{
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return std::nullopt;
    auto& queue = it->second.queue;
    const auto earliest = Earliest(queue);
    // Does not look at alive, which lets a dead handle be drained.
    if (earliest == queue.end() || earliest->due > now) return std::nullopt;
    const Report report = earliest->report;
    queue.erase(earliest);
    return report;
}

std::optional<HandleTable::TimePoint> HandleTable::NextDue(DeviceHandle handle) const
{
    const auto it = handles_.find(handle);
    if (it == handles_.end()) return std::nullopt;
    const auto earliest = Earliest(it->second.queue);
    if (earliest == it->second.queue.end()) return std::nullopt;
    return earliest->due;
}
