#pragma once
#include <atomic>
#include <functional>
#include <mutex>

#include "ui/ThreadHandle.h"

class WindowServices;

// The dongle poll's life in one place: whether it is to keep running, its
// thread, and whether that thread still polls. The dialog logic owns it and
// the poll thread works on it; nothing of it is process-wide.
class DonglePoll {
public:
    // Starting and stopping never happen on two threads at once: the route
    // handlers (UI thread) and the end of an update (worker) take this.
    // Nobody holds it while a device is read.
    std::mutex& Control() { return m_control; }
    // Held for a look at the poll's flags together with the dialog's own
    // (an update running, a request holding the controls); never held while
    // waiting for anything.
    std::mutex& Life() { return m_life; }

    // Callers hold Control(). Starts `routine` on a thread of its own;
    // false when no thread could be had (the poll is then not running).
    bool Start(WindowServices& ui, std::function<void()> routine);
    // Callers hold Control(). Asks the thread to end, waits for it and
    // releases it; nothing when no poll thread exists.
    void Stop(WindowServices& ui);

    // On the poll thread: true while the poll is to go on (running, and no
    // update under way); otherwise marks the thread ended, in one step with
    // the look, so that StillPolling can tell.
    bool MayGoOn(const std::atomic<bool>& updating);
    // Whether the thread started last has not ended on its own yet.
    bool StillPolling();

    bool Running() const { return m_running; }
    bool HasThread() const { return m_thread != kNoThread; }

private:
    std::mutex m_control;
    std::mutex m_life;
    std::atomic<bool> m_running{false};
    std::atomic<ThreadHandle> m_thread{kNoThread};
    bool m_live = false;  // under m_life
};
