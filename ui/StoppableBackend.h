#pragma once
#include <functional>

#include "hid/ForwardingBackend.h"

// A HidBackend for a probe that must give way to a stop request: a read
// that waits is cut into slices of at most SliceMs, and the stop is looked
// at between them. Until the stop, the device sees exactly what it would
// see without this layer (the same reports, and reads that wait as long in
// total); once stopped, writes are refused without reaching the device and
// reads return -1 at once, so the probe's remaining attempts end at once.
class StoppableBackend : public ForwardingBackend {
public:
    static constexpr int SliceMs = 50;

    // `stopped` is asked from the thread that uses this backend.
    StoppableBackend(HidBackend& inner, std::function<bool()> stopped)
        : ForwardingBackend(inner), stopped_(std::move(stopped))
    {
    }

    // -1 without writing once stopped.
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    // Waits for timeoutMs in all unless stopped meanwhile; -1 at once when
    // stopped before. A wait without end (negative) is not cut.
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;

private:
    std::function<bool()> stopped_;
};
