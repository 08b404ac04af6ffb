#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "hid/DeviceHandle.h"
#include "ui/DialogPhase.h"
#include "ui/ThreadHandle.h"

class CHid;
class HidBackend;
class WindowServices;

// The wireless route's watch on the keyboard's link: a thread of its own
// asks the dongle every PauseMs whether a keyboard is linked to it and
// reports what the update button should show. It rests while an update
// runs and when the window closes. Nothing of it is process-wide.
class DonglePoll {
public:
    static constexpr std::uint32_t PauseMs = 500;

    // `showLink(linked)` is called on the poll thread under the dialog's
    // lock, only while the poll runs and the dialog is idle: a request or an
    // update holds the button until it is done.
    DonglePoll(WindowServices& ui, HidBackend& devices, DialogLife& life, std::function<void(bool linked)> showLink);
    DonglePoll(const DonglePoll&) = delete;
    DonglePoll& operator=(const DonglePoll&) = delete;

    // Starting and stopping take a lock of their own, so that the route
    // handlers (UI thread) and an update's end (worker) never do them at
    // once; the poll thread never takes it, and nobody holds it while a
    // device is read.
    //
    // Starts the poll thread unless one still polls; a poll thread that
    // ended on its own is released first. `dongle`, an open handle of the
    // dongle or kNoDevice, is handed over: the new thread asks it first (the
    // caller's own probe, moved off the caller's thread) and closes it;
    // without a new thread it is closed here. `stillWanted`, when given, is
    // looked at under the lock: false (the route changed meanwhile) starts
    // nothing.
    void Start(DeviceHandle dongle, const std::function<bool()>& stillWanted = {});
    // Stop, then Start, in one step.
    void Restart(DeviceHandle dongle);
    // Asks the thread to end and waits for it, then releases it. A probe
    // under way gives way within a read slice.
    void Stop();

    bool Running() const { return running_; }
    bool HasThread() const { return thread_ != kNoThread; }

private:
    void StartLocked(DeviceHandle dongle);  // callers hold control_
    void StopLocked();                      // callers hold control_
    // The thread's routine: the handed-over probe, then a probe every
    // PauseMs until stopped or the dialog is no longer idle or asking.
    void Run(DeviceHandle dongle);
    // True while the poll is to go on; otherwise marks the thread ended in
    // one step with the look, so that a starter can tell (StillPolling).
    bool MayGoOn();
    bool StillPolling();
    void ProbeOnce(CHid& hid);
    void ShowLink(CHid& hid, DeviceHandle dongle);
    void Pause();

    WindowServices& ui_;
    HidBackend& devices_;
    DialogLife& life_;
    std::function<void(bool)> showLink_;
    std::mutex control_;
    std::atomic<bool> running_{false};
    std::atomic<ThreadHandle> thread_{kNoThread};
    bool live_ = false;  // under the dialog's lock: the thread has not ended on its own
};
