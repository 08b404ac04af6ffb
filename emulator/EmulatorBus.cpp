// Devices coming and going: cable plugs, restarts, replugs and the link.
#include "emulator/EmulatorBackend.h"

// A device counts as listed only while its cable is in and it is not away. The two change
// separately, so callers test this before and after a change to decide whether a notice is due.
// The caller holds mutex_.
bool EmulatorBackend::PresentLocked(EmulatedProduct product) const
{
    const EmulatedDevice& device = Device(product);
    return device.cablePlugged && !device.away;
}

// The keyboard's own cable plays no part here: it must merely not be away, while the dongle has to
// be on the bus.
bool EmulatorBackend::LinkedLocked() const
{
    return keyboardLinked_ && !Device(EmulatedProduct::Keyboard).away && PresentLocked(EmulatedProduct::Dongle);
}

void EmulatorBackend::Leave(EmulatedProduct product, double returnAfterMs, bool commanded, Notices& notices)
{
    EmulatedDevice& device = Device(product);
    // Must be read before away is set, or the removal notice would never be raised.
    const bool wasListed = PresentLocked(product);
    device.away = true;
    // Makes the bus events already scheduled for this device stale. A LeaveForRestart made at
    // generation 3 is skipped once an unplug has raised it to 4, while the Return scheduled below
    // carries 4 and runs.
    ++device.generation;
    const TimePoint now = ScaledClock::Clock::now();
    // A restarting keyboard drops its cable and its radio link alike.
    handles_.KillOwner(static_cast<int>(IndexOf(product)), now);
    if (wasListed) notices.push_back(kDeviceRemoveComplete);
    busEvents_.Schedule(now + clock_.Real(returnAfterMs),
                        BusEvent{BusEvent::Kind::Return, product, device.generation, commanded});
    inputChanged_.notify_all();
    busChanged_.notify_all();
}

void EmulatorBackend::RunBusEvent(const BusEvent& event, Notices& notices)
{
    EmulatedDevice& device = Device(event.device);
    // Stale: the device has left (and is coming back) for another reason since.
    if (event.generation != device.generation) return;
    if (event.kind == BusEvent::Kind::LeaveForRestart) {
        Leave(event.device, scenario_.restartDelayMs, true, notices);
        return;
    }
    // If the cable was pulled in the meantime, the device returns without an arrival notice;
    // SetOnCable raises it when the cable goes back in.
    device.away = false;
    device.firmware.Restart(event.commandedRestart);
    if (PresentLocked(event.device)) notices.push_back(kDeviceArrival);
}

void EmulatorBackend::RunDueBusEventsLocked(Notices& notices)
{
    for (const BusEvent& event : busEvents_.TakeDue(ScaledClock::Clock::now())) RunBusEvent(event, notices);
}

void EmulatorBackend::TimerLoop()
{
    std::unique_lock lock(mutex_);
    // After each wait the queue is looked at afresh, so a spurious wake-up or a newly scheduled
    // earlier event is handled correctly.
    while (!stopping_) {
        if (busEvents_.Empty()) {
            busChanged_.wait(lock);
            continue;
        }
        if (ScaledClock::Clock::now() < busEvents_.NextTime()) {
            busChanged_.wait_until(lock, busEvents_.NextTime());
            continue;
        }
            RunDueBusEventsLocked(pendingNotices_);
        // RaisePending takes listenerMutex_ first and mutex_ second, so it has to be entered
        // without mutex_.
        lock.unlock();
        RaisePending();
        lock.lock();
    }
}

void EmulatorBackend::RaisePending()
{
    // Held over the whole drain so that notices reach the listener one at a time and in queue
    // order, whichever thread raises them. mutex_ is released around each call, so the listener
    // can use methods that need only that one.
    std::lock_guard listening(listenerMutex_);
    for (;;) {
        std::uint32_t code = 0;
        {
            std::lock_guard lock(mutex_);
            if (pendingNotices_.empty()) return;
            code = pendingNotices_.front();
            pendingNotices_.erase(pendingNotices_.begin());
        }
        if (listener_) listener_(code);
    }
}

void EmulatorBackend::SetOnCable(EmulatedProduct product, bool onCable)
{
    {
        std::lock_guard lock(mutex_);
        EmulatedDevice& device = Device(product);
        // Only a change in the listing counts. Plugging the cable in while the device is away
        // raises nothing here, and the later Return event raises the arrival instead.
        const bool wasListed = PresentLocked(product);
        device.cablePlugged = onCable;
        const bool listed = PresentLocked(product);
        if (wasListed && !listed) {
            handles_.KillOwner(static_cast<int>(IndexOf(product)), ScaledClock::Clock::now());
            pendingNotices_.push_back(kDeviceRemoveComplete);
        }
        if (!wasListed && listed) pendingNotices_.push_back(kDeviceArrival);
    }
    inputChanged_.notify_all();
    RaisePending();
}

void EmulatorBackend::SetLinked(bool linked)
{
    std::lock_guard lock(mutex_);
    // Setting this to true does not bring the link up by itself, as LinkedLocked also asks for
    // both devices.
    keyboardLinked_ = linked;
}

void EmulatorBackend::SetSilent(EmulatedProduct product, bool silent)
{
    std::lock_guard lock(mutex_);
    Device(product).silent = silent;
}
