#include "ui/StoppableBackend.h"

#include <algorithm>

int StoppableBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (stopped_()) return -1;
    return Inner().Write(handle, data, length, timeoutMs);
}

int StoppableBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (stopped_()) return -1;
    if (timeoutMs <= 0) return Inner().Read(handle, data, length, timeoutMs);
    // The slices add up to the whole wait, so a device that answers late
    // is still heard exactly as before.
    for (int remaining = timeoutMs; remaining > 0;) {
        const int slice = std::min(remaining, SliceMs);
        if (Inner().Read(handle, data, length, slice) == 1) return 1;
        remaining -= slice;
        if (stopped_()) return -1;
    }
    return -1;
}
