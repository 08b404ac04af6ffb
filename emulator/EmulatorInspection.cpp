// What tests, benchmarks and the demo may look at and set directly.
#include "emulator/EmulatorBackend.h"

#include <utility>

std::vector<std::uint8_t> EmulatorBackend::Flash(EmulatedProduct product) const
{
    std::lock_guard lock(mutex_);
    // The bytes are copied while the lock is held, so the caller gets a snapshot that later writes
    // do not alter.
    return Device(product).firmware.Flash().Bytes();
}

std::uint32_t EmulatorBackend::Version(EmulatedProduct product) const
{
    std::lock_guard lock(mutex_);
    return Device(product).firmware.Version();
}

bool EmulatorBackend::Linked() const
{
    std::lock_guard lock(mutex_);
    return LinkedLocked();
}

bool EmulatorBackend::Present(EmulatedProduct product) const
{
    std::lock_guard lock(mutex_);
    return PresentLocked(product);
}

DeviceStats EmulatorBackend::Stats(EmulatedProduct product) const
{
    std::lock_guard lock(mutex_);
    // HandleRequest does not count requests that were ignored or sent to a silent device, though
    // the transcript has them.
    return Device(product).firmware.Stats();
}

std::vector<WireRecord> EmulatorBackend::Transcript() const
{
    std::lock_guard lock(mutex_);
    // A reply is recorded when it is queued, stamped with its due time, so times may lie ahead of
    // now and need not ascend.
    return transcript_;
}

std::size_t EmulatorBackend::OpenHandleCount() const
{
    std::lock_guard lock(mutex_);
    return handles_.OpenCount();
}

void EmulatorBackend::ClearTranscript()
{
    std::lock_guard lock(mutex_);
    transcript_.clear();
}

void EmulatorBackend::SetFlash(EmulatedProduct product, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    // Bypasses the erase and program rules, so bits can go from 0 back to 1 here.
    Device(product).firmware.Flash().Replace(std::move(bytes));
}
