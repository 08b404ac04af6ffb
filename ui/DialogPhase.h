#pragma once
#include <atomic>
#include <mutex>
#include <optional>

// Where the dialog is in its life. Every thread of the dialog (the UI
// thread, a request's, the worker, the dongle poll) looks at it and changes
// it under one lock, so that no other thread's change comes between a look
// and what is done because of it.
enum class DialogPhase {
    Idle,          // the user may choose a route and click the update button
    AskingDevice,  // a request holds the controls while its thread reads the file and asks the device
    Updating,      // the worker writes: the controls are the update's and the poll rests
    Closing,       // the window is going: a late answer is dropped and nothing new starts
};

enum class DialogEvent {
    UpdateClicked,   // a file was chosen: the request begins
    UserConfirmed,   // the worker takes the device
    RequestStopped,  // refused, cancelled or failed before any update began
    UpdateEnded,     // the worker gave the dialog back
    WindowClosed,
};

// The phase `event` leads to from `from`; nothing when the event has no
// place in that phase (a second click, a confirmation after the close).
std::optional<DialogPhase> NextPhase(DialogPhase from, DialogEvent event);

class DialogLife {
public:
    // Moves on as NextPhase says; false, and nothing changes, when the event
    // has no place in the current phase.
    bool Apply(DialogEvent event);

    DialogPhase Phase() const { return phase_.load(); }
    // The phase as one lock-free value, for a signal handler.
    const std::atomic<DialogPhase>& PhaseValue() const { return phase_; }

    // Runs `act(phase)` under the lock and returns what it returns: a look
    // at the phase and what follows from it, in one step. `act` never waits.
    template <typename Act>
    auto Locked(Act&& act)
    {
        std::lock_guard lock(mutex_);
        return act(phase_.load());
    }

private:
    std::mutex mutex_;
    std::atomic<DialogPhase> phase_{DialogPhase::Idle};
};
