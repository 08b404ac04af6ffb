#include "ui/DonglePoll.h"

#include "hid/CHid.h"
#include "protocol/Products.h"
#include "protocol/Queries.h"
#include "ui/StoppableBackend.h"
#include "ui/WindowServices.h"

DonglePoll::DonglePoll(WindowServices& ui, HidBackend& devices, DialogLife& life,
                       std::function<void(bool linked)> showLink)
    : ui_(ui), devices_(devices), life_(life), showLink_(std::move(showLink))
{
}

void DonglePoll::Start(DeviceHandle dongle, const std::function<bool()>& stillWanted)
{
    std::lock_guard control(control_);
    if (stillWanted && !stillWanted()) {
        CHid(devices_).CloseHandle(dongle);
        return;
    }
    StartLocked(dongle);
}

void DonglePoll::Restart(DeviceHandle dongle)
{
    std::lock_guard control(control_);
    StopLocked();  // the radio was clicked while already checked
    StartLocked(dongle);
}

void DonglePoll::Stop()
{
    std::lock_guard control(control_);
    StopLocked();
}

void DonglePoll::StartLocked(DeviceHandle dongle)
{
    if (HasThread()) {
        if (StillPolling()) {  // an update's end after a route click, or the reverse
            CHid(devices_).CloseHandle(dongle);
            return;
        }
        StopLocked();  // it ended on its own: release it before its successor comes
    }
    running_ = true;
    life_.Locked([this](DialogPhase) { return live_ = true; });
    const ThreadHandle thread = ui_.StartThread([this, dongle] { Run(dongle); });
    thread_ = thread;
    if (thread != kNoThread) return;
    // Without a poll thread the button keeps its state; a route click tries again.
    running_ = false;
    CHid(devices_).CloseHandle(dongle);
}

void DonglePoll::StopLocked()
{
    const ThreadHandle thread = thread_.load();
    if (thread == kNoThread) return;
    running_ = false;
    ui_.WaitForThread(thread);
    ui_.ReleaseThread(thread);
    thread_ = kNoThread;
}

bool DonglePoll::MayGoOn()
{
    return life_.Locked([this](DialogPhase phase) {
        if (running_ && (phase == DialogPhase::Idle || phase == DialogPhase::AskingDevice)) return true;
        live_ = false;
        return false;
    });
}

bool DonglePoll::StillPolling()
{
    return life_.Locked([this](DialogPhase) { return live_; });
}

void DonglePoll::Run(DeviceHandle dongle)
{
    // Every read of the poll gives way to Stop within one slice, so that the
    // UI thread, which waits for this thread, never waits for the dongle.
    StoppableBackend stoppable(devices_, [this] { return !running_; });
    CHid hid(stoppable);
    if (!MayGoOn()) {
        hid.CloseHandle(dongle);
        return;
    }
    if (dongle != kNoDevice) ShowLink(hid, dongle);
    while (MayGoOn()) {
        ProbeOnce(hid);
        Pause();
    }
}

void DonglePoll::ProbeOnce(CHid& hid)
{
    DeviceHandle dongle;
    hid.FindDevice(dongle, VendorId, DonglePid);
    if (dongle == kNoDevice) return;  // a missing dongle leaves the button as it is
    ShowLink(hid, dongle);
}

// A query cut short by a stop says nothing about the link: the button stays.
void DonglePoll::ShowLink(CHid& hid, DeviceHandle dongle)
{
    const bool linked = QueryKeyboardLink(hid, dongle) != 0;
    life_.Locked([this, linked](DialogPhase phase) {
        if (running_ && phase == DialogPhase::Idle) showLink_(linked);
        return 0;
    });
    hid.CloseHandle(dongle);
}

// The pause is cut into slices so that a stop ends the thread within one
// slice rather than a whole pause.
void DonglePoll::Pause()
{
    constexpr std::uint32_t slices = 10;
    for (std::uint32_t slice = 0; slice < slices && running_; ++slice) ui_.Sleep(PauseMs / slices);
}
