#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/BusEvents.h"
#include "emulator/DeviceStats.h"
#include "emulator/EmulatedFirmware.h"
#include "emulator/EmulatedProduct.h"
#include "emulator/FaultInjector.h"
#include "emulator/HandleTable.h"
#include "emulator/RequestRoute.h"
#include "emulator/ScaledClock.h"
#include "emulator/Scenario.h"
#include "emulator/WireRecord.h"
#include "hid/DeviceChangeSource.h"
#include "hid/HandleFailures.h"
#include "hid/HidBackend.h"

// An in-process keyboard (0x4B3D:0x7A11) and dongle (0x4B3D:0x7A17) behind
// the HidBackend seam, telling of its own restarts and replugs as a
// DeviceChangeSource. Each present device lists interfaces 0, 1 and 2
// ("emu/4b3d-7a11/mi_02"); only interface 2 speaks the protocol. Handles
// behave like hidraw: every handle on an interface receives every input
// report, and an unread reply stays queued. All waits follow the scenario's
// time scale. Every call is thread-safe.
class EmulatorBackend : public HidBackend, public DeviceChangeSource {
public:
    explicit EmulatorBackend(Scenario scenario);
    ~EmulatorBackend() override;
    EmulatorBackend(const EmulatorBackend&) = delete;
    EmulatorBackend& operator=(const EmulatorBackend&) = delete;

    std::vector<HidInterfaceInfo> Enumerate() override;
    DeviceHandle Open(const std::string& path) override;
    // Takes the scenario's report latency; -1 when that exceeds timeoutMs,
    // though the report still reaches the device.
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    // A negative timeout waits until a report comes or the device leaves.
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;
    bool PermissionDenied(const std::string& path) override;
    // The emulator's own reasons: "the device was removed", "the handle is
    // not open", and the waits that ended first.
    HidFailure LastError(DeviceHandle handle) override;
    // The scenario's port of the device ("1-1" for the keyboard, "1-2" for
    // the dongle unless it names others); empty for others.
    std::string PortOf(DeviceHandle handle) override;
    // The scenario's serial of the device; empty when it names none.
    std::string SerialOf(DeviceHandle handle) override;
    // Removals and arrivals as devices leave and come back (restart,
    // replug, SetOnCable).
    void SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener) override;

    // Inspection.
    std::vector<std::uint8_t> Flash(EmulatedProduct product) const;
    std::uint32_t Version(EmulatedProduct product) const;
    bool Linked() const;                        // the dongle can reach the keyboard now
    bool Present(EmulatedProduct product) const;  // listed on the bus now
    DeviceStats Stats(EmulatedProduct product) const;
    std::vector<WireRecord> Transcript() const;
    // Handles opened and not closed yet, whether their device is still there or not.
    std::size_t OpenHandleCount() const;
    void ClearTranscript();

    // Control. SetOnCable plugs or unplugs the cable (arrival or removal
    // notice, raised before it returns); it does not restart the firmware.
    void SetOnCable(EmulatedProduct product, bool onCable);
    void SetLinked(bool linked);
    // A device that stays on the bus and takes every report written to it,
    // but carries out and answers none (its firmware hangs), until cleared.
    void SetSilent(EmulatedProduct product, bool silent);
    void SetFlash(EmulatedProduct product, std::vector<std::uint8_t> bytes);

private:
    using TimePoint = ScaledClock::Clock::time_point;
    using Notices = std::vector<std::uint32_t>;

    // One product's place on the bus.
    struct EmulatedDevice {
        EmulatedFirmware firmware;
        bool cablePlugged = false;
        bool away = false;           // restarting or replugging: off cable and radio
        bool silent = false;         // listed and open, but answers nothing
        std::uint32_t generation = 0;
    };

    struct ListedInterface {
        HidInterfaceInfo info;
        InterfaceKey key;
    };

    // Everything below runs with mutex_ held.
    EmulatedDevice& Device(EmulatedProduct product) { return devices_[IndexOf(product)]; }
    const EmulatedDevice& Device(EmulatedProduct product) const { return devices_[IndexOf(product)]; }
    bool PresentLocked(EmulatedProduct product) const;
    bool DeniedLocked(InterfaceKey key) const;  // a device this user may not open
    bool LinkedLocked() const;
    std::vector<ListedInterface> ListedInterfaces() const;
    void HandleRequest(EmulatedProduct cable, const Report& request, TimePoint arrived, Notices& notices);
    void HandleFaultyRequest(const FaultDecision& fault, EmulatedProduct cable, const RequestRoute& route,
                             const Report& request, TimePoint arrived, TimePoint due, Notices& notices);
    std::optional<Report> CarryOut(const RequestRoute& route, const Report& request, TimePoint replyDue);
    Report FaultyReply(FaultKind kind, const Report& request) const;
    void QueueReply(EmulatedProduct cable, const Report& request, const Report& reply, TimePoint due);
    void Leave(EmulatedProduct product, double returnAfterMs, bool commanded, Notices& notices);
    void RunBusEvent(const BusEvent& event, Notices& notices);
    void Record(bool toDevice, EmulatedProduct cable, std::uint8_t target, const Report& bytes, TimePoint at);

    // Runs restarts and replugs on time, even while nobody calls the backend.
    void TimerLoop();
    // Carries out the bus events whose time has come. Every call from the
    // host does so first, so that what the host sees never lags behind the
    // clock while the timer thread has yet to wake.
    void RunDueBusEventsLocked(Notices& notices);
    // Calls the listener with every pending notice, oldest first; never with
    // mutex_ held. Whichever thread raises first raises the others' notices
    // too, so that two threads never pass a removal and the arrival after it.
    void RaisePending();

    const Scenario scenario_;
    const ScaledClock clock_;

    mutable std::mutex mutex_;
    std::condition_variable inputChanged_;  // wakes readers: new report, handle died or closed
    std::condition_variable busChanged_;    // wakes the timer thread
    std::array<EmulatedDevice, EmulatedProductCount> devices_;
    bool keyboardLinked_;
    HandleTable handles_;
    FaultInjector faults_;
    BusEvents busEvents_;
    std::vector<WireRecord> transcript_;
    bool stopping_ = false;
    HandleFailures failures_;  // locks itself

    // Held while the listener runs, so that once SetDeviceChangeListener
    // returns the old listener is never called again. Recursive: a listener
    // may call back into the backend.
    std::recursive_mutex listenerMutex_;
    std::function<void(std::uint32_t)> listener_;
    // Notices in the order the bus changed, not yet raised; under mutex_.
    Notices pendingNotices_;

    std::thread timer_;
};
