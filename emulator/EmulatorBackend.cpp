/*
 * Implements the host's side of the emulated bus: listing, opening, writing and reading.
 * Enumerate, Open and Write first carry out the bus events that are due, do their work under
 * mutex_, and raise the collected notices after unlocking it. Write passes requests for a
 * product's interface 2 to HandleRequest, which queues any reply in the handle table with the time
 * it falls due. Read sleeps on inputChanged_ until such a report is due, the handle dies or the
 * deadline passes. Reads and writes note their outcome per handle in failures_, where LastError
 * finds it.
 */
#include "emulator/EmulatorBackend.h"
#include "protocol/Products.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Each product has a port of its own on the emulated bus, as if plugged
// into the first two ports of the first root hub, unless the scenario says.
std::string ProductPort(const Scenario& scenario, std::uint16_t productId)
{
    // Any id but the keyboard's is taken for the dongle's, so callers must pass one of these two.
    const EmulatedDeviceSetup& setup = productId == KeyboardPid ? scenario.keyboard : scenario.dongle;
    if (!setup.port.empty()) return setup.port;
    return productId == KeyboardPid ? "1-1" : "1-2";
}

std::vector<HidInterfaceInfo> ProductInterfaces(const Scenario& scenario, std::uint16_t productId)
{
    const std::string& serial = productId == KeyboardPid ? scenario.keyboard.serial : scenario.dongle.serial;
    std::vector<HidInterfaceInfo> interfaces;
    for (int number = 0; number < 3; ++number) {
        char path[32];
        std::snprintf(path, sizeof path, "emu/%04x-%04x/mi_%02d", VendorId, productId, number);
        interfaces.push_back(HidInterfaceInfo{path, VendorId, productId, number, ProductPort(scenario, productId), serial});
    }
    return interfaces;
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// scenario_ has to stay ahead of clock_, devices_ and faults_, which are built from it because the
// parameter has been moved from by then.
EmulatorBackend::EmulatorBackend(Scenario scenario)
    : scenario_(std::move(scenario)),
      clock_(scenario_.timeScale),
      devices_{EmulatedDevice{EmulatedFirmware(NorFlash(scenario_.keyboard.flash, scenario_.flashSize),
                                               scenario_.keyboard.version,
                                               scenario_.keyboard.versionAfterRestart),
                              scenario_.keyboard.onCable},
               EmulatedDevice{EmulatedFirmware(NorFlash(scenario_.dongle.flash, scenario_.flashSize),
                                               scenario_.dongle.version,
                                               scenario_.dongle.versionAfterRestart),
                              scenario_.dongle.onCable}},
      keyboardLinked_(scenario_.keyboardLinked),
      faults_(scenario_.faults, scenario_.seed)
{
    // Started in the body, when the members the thread works on have all been built.
    timer_ = std::thread([this] { TimerLoop(); });
}

EmulatorBackend::~EmulatorBackend()
{
    {
        // The flag changes under the mutex so that a thread which tests it under the same mutex
        // cannot miss the notification that follows. The join must come before the members are
        // destroyed, since the thread uses them.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    busChanged_.notify_all();
    timer_.join();
}

// Builds the list afresh from the present state of the bus, so the caller must hold mutex_. A
// product that is not present has no entry and therefore cannot be opened by its path.
std::vector<EmulatorBackend::ListedInterface> EmulatorBackend::ListedInterfaces() const
{
    std::vector<ListedInterface> listed;
    for (const auto product : {EmulatedProduct::Keyboard, EmulatedProduct::Dongle}) {
        if (!PresentLocked(product)) continue;
        const auto pid = product == EmulatedProduct::Keyboard ? KeyboardPid : DonglePid;
        for (const auto& info : ProductInterfaces(scenario_, pid))
            listed.push_back({info, InterfaceKey{static_cast<int>(IndexOf(product)), info.interfaceNumber}});
    }
    for (std::size_t i = 0; i < scenario_.unrelatedDevices.size(); ++i) {
        const auto& info = scenario_.unrelatedDevices[i];
        // Owners 0 and 1 are the two products, so the first unrelated device gets owner 2. The
        // comparisons of owners with EmulatedProductCount elsewhere rely on this numbering.
        listed.push_back({info, InterfaceKey{static_cast<int>(EmulatedProductCount + i), info.interfaceNumber}});
    }
    return listed;
}

std::vector<HidInterfaceInfo> EmulatorBackend::Enumerate()
{
    std::vector<HidInterfaceInfo> infos;
    {
        std::lock_guard lock(mutex_);
        RunDueBusEventsLocked(pendingNotices_);
        for (const auto& listed : ListedInterfaces()) infos.push_back(listed.info);
    }
    RaisePending();
    return infos;
}

DeviceHandle EmulatorBackend::Open(const std::string& path)
{
    DeviceHandle handle = kNoDevice;
    {
        std::lock_guard lock(mutex_);
        RunDueBusEventsLocked(pendingNotices_);
        for (const auto& listed : ListedInterfaces()) {
            if (listed.info.path != path) continue;
            // A denied path ends the search with kNoDevice, just as an unlisted one does;
            // PermissionDenied tells the two apart.
            if (!DeniedLocked(listed.key)) handle = handles_.Open(listed.key);
            break;
        }
    }
    RaisePending();
    return handle;
}

// False also for a path that is not listed, so it does not mean that the path can be opened.
bool EmulatorBackend::PermissionDenied(const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (const auto& listed : ListedInterfaces())
        if (listed.info.path == path) return DeniedLocked(listed.key);
    return false;
}

bool EmulatorBackend::DeniedLocked(InterfaceKey key) const
{
    if (key.owner == static_cast<int>(IndexOf(EmulatedProduct::Keyboard))) return scenario_.keyboard.permissionDenied;
    if (key.owner == static_cast<int>(IndexOf(EmulatedProduct::Dongle))) return scenario_.dongle.permissionDenied;
    return false;
}

namespace {

// Why a handle the table does not call alive fails.
HidFailure DeadHandle(bool known)
{
    return known ? HidFailure::GoneBecause("the device was removed") : HidFailure::FailedBecause("the handle is not open");
}

}  // namespace

int EmulatorBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (data == nullptr || length == 0) {
        failures_.Note(handle, HidFailure::FailedBecause("no report to write"));
        return -1;
    }
    Report report{};
    // A short report is padded with zeros to ReportSize, and a longer one is cut to it.
    std::copy_n(data, std::min(length, ReportSize), report.begin());
    // The report goes out in the next USB frame; the write lasts until then.
    const double frameMs = scenario_.latencyUsPerReport / 1000.0;
    const TimePoint sent = clock_.FrameAtOrAfter(ScaledClock::Clock::now(), frameMs);
    bool alive = false;
    bool known = false;
    {
        std::lock_guard lock(mutex_);
        RunDueBusEventsLocked(pendingNotices_);
        const auto key = handles_.KeyOf(handle);
        known = key.has_value();
        alive = key && handles_.IsAlive(handle);
        // A write to any other live interface, those of unrelated devices included, still
        // succeeds, but nobody acts on it.
        const bool protocolInterface =
            alive && key->owner < static_cast<int>(EmulatedProductCount) && key->number == 2;
        // The request is handled at once but stamped with the time it is sent. Its reply may thus
        // be queued before this call has finished sleeping; the due time keeps Read from handing
        // it out early.
        if (protocolInterface)
            HandleRequest(static_cast<EmulatedProduct>(key->owner), report, sent, pendingNotices_);
    }
    RaisePending();
    if (!alive) {
        failures_.Note(handle, DeadHandle(known));
        return -1;
    }
    // A write slower than the caller's wait still reaches the device.
    const TimePoint waitEnds = timeoutMs >= 0 ? clock_.After(timeoutMs) : sent;
    // With the frame 8 ms away and the caller's wait ending in 5 ms, the call sleeps 5 ms and
    // returns -1, although the request was handled above. A negative timeout sets both times equal
    // and so is never too slow.
    const bool tooSlow = sent > waitEnds;
    std::this_thread::sleep_until(tooSlow ? waitEnds : sent);
    failures_.Note(handle, tooSlow ? HidFailure::TimedOutBecause("the write did not end within " +
                                                                 std::to_string(timeoutMs) + " ms")
                                   : HidFailure{});
    return tooSlow ? -1 : 1;
}

int EmulatorBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    if (data == nullptr || length == 0) {
        failures_.Note(handle, HidFailure::FailedBecause("no buffer to read into"));
        return -1;
    }
    const bool forever = timeoutMs < 0;
    const TimePoint deadline = clock_.After(timeoutMs);
    std::unique_lock lock(mutex_);
    for (;;) {
        // The time is taken anew on each turn, and every condition is tested again after a
        // wake-up, because waking proves nothing: the notification may concern another handle.
        const TimePoint now = ScaledClock::Clock::now();
        if (const auto report = handles_.TakeDue(handle, now)) {
            // A buffer shorter than a report gets only its first bytes; the rest of that report is
            // not kept for the next call.
            std::copy_n(report->begin(), std::min(length, ReportSize), data);
            failures_.Note(handle, {});
            return 1;
        }
        // Unknown or dead handles fail at once; reports that had come in
        // before the device left were still handed out above.
        if (!handles_.IsAlive(handle)) {
            failures_.Note(handle, DeadHandle(handles_.KeyOf(handle).has_value()));
            return -1;
        }
        // Tested after the queue, so a report that is already due wins over an expired deadline,
        // and a timeout of 0 acts as a poll.
        if (!forever && now >= deadline) {
            failures_.Note(handle, HidFailure::TimedOutBecause("no report came within " +
                                                               std::to_string(timeoutMs) + " ms"));
            return -1;
        }
        // The wait ends at whichever comes first: with a queued report due in 3 ms and a deadline
        // in 10 ms it wakes after 3 ms. With nothing queued, only a notification or the deadline
        // ends it. Waiting releases mutex_, which lets writers queue replies meanwhile.
        const auto nextDue = handles_.NextDue(handle);
        if (forever && !nextDue) inputChanged_.wait(lock);
        else if (forever) inputChanged_.wait_until(lock, *nextDue);
        else inputChanged_.wait_until(lock, nextDue ? std::min(*nextDue, deadline) : deadline);
    }
}

void EmulatorBackend::Close(DeviceHandle handle)
{
    {
        std::lock_guard lock(mutex_);
        handles_.Close(handle);
    }
    failures_.Forget(handle);
    // Wakes a Read that is blocked on this handle in another thread, so that it can notice the
    // close instead of sleeping on.
    inputChanged_.notify_all();
}

HidFailure EmulatorBackend::LastError(DeviceHandle handle) { return failures_.Last(handle); }

std::string EmulatorBackend::PortOf(DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    // Only the key is asked for, not whether the handle is alive, so a handle whose device has
    // left can still be answered while the table knows its key.
    const auto key = handles_.KeyOf(handle);
    if (!key || key->owner >= static_cast<int>(EmulatedProductCount)) return {};
    return ProductPort(scenario_, key->owner == static_cast<int>(IndexOf(EmulatedProduct::Keyboard)) ? KeyboardPid : DonglePid);
}

std::string EmulatorBackend::SerialOf(DeviceHandle handle)
{
    std::lock_guard lock(mutex_);
    const auto key = handles_.KeyOf(handle);
    if (!key || key->owner >= static_cast<int>(EmulatedProductCount)) return {};
    return key->owner == static_cast<int>(IndexOf(EmulatedProduct::Keyboard)) ? scenario_.keyboard.serial
                                                                               : scenario_.dongle.serial;
}

void EmulatorBackend::SetDeviceChangeListener(std::function<void(std::uint32_t eventCode)> listener)
{
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}
