#pragma once
#include <map>
#include <mutex>

#include "hid/DeviceHandle.h"
#include "hid/HidFailure.h"

// The last failure of each open handle, as hidapi keeps one per device: a
// success clears it, a close forgets it. Thread-safe.
class HandleFailures {
public:
    // The outcome of a Write or Read on `handle`; Kind::None clears.
    void Note(DeviceHandle handle, HidFailure failure)
    {
        std::lock_guard lock(mutex_);
        if (failure.kind == HidFailure::Kind::None) failures_.erase(handle);
        else failures_[handle] = std::move(failure);
    }
    void Forget(DeviceHandle handle)
    {
        std::lock_guard lock(mutex_);
        failures_.erase(handle);
    }
    HidFailure Last(DeviceHandle handle) const
    {
        std::lock_guard lock(mutex_);
        const auto found = failures_.find(handle);
        return found == failures_.end() ? HidFailure{} : found->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<DeviceHandle, HidFailure> failures_;
};
