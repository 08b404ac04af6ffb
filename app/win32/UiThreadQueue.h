#pragma once
#include "app/win32/WindowsHeaders.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

// Work that other threads hand to the UI thread: control changes, and the
// boxes a worker asks for. Posting never waits for the UI thread. Each post
// wakes the window with WakeMessage; the window's procedure then runs the
// queue. A wait on the UI thread can run it too, without the message loop,
// through PendingEvent.
class UiThreadQueue {
public:
    // The thread that makes the queue is its UI thread.
    UiThreadQueue();
    ~UiThreadQueue();
    UiThreadQueue(const UiThreadQueue&) = delete;
    UiThreadQueue& operator=(const UiThreadQueue&) = delete;

    // The private message that tells `window` to run the queue.
    static constexpr UINT WakeMessage = WM_APP + 0x31;

    // Where wake-up messages go from now on; null stops them (the window is
    // gone), and posted work then waits for RunQueued.
    void Attach(HWND window);

    bool OnUiThread() const { return ::GetCurrentThreadId() == uiThread_; }

    // Queues `work` for the UI thread and wakes the window. Any thread.
    void Post(std::function<void()> work);

    // On the UI thread: runs the queued work in the order it was posted,
    // including work posted meanwhile, until the queue is empty.
    void RunQueued();

    // A manual-reset event, signalled while work waits in the queue.
    HANDLE PendingEvent() const { return pending_; }

    // Whether a wake-up could not be posted since the last ask.
    bool TakeLostWake() { return wakeLost_.exchange(false); }

private:
    const DWORD uiThread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<bool> wakeLost_{false};
    HANDLE pending_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};
