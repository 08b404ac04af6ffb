#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "ui/ThreadHandle.h"

// Owns the threads started through the window services and hands out
// handles for them. Shared by every WindowServices implementation.
class ThreadTable {
public:
    ThreadTable() = default;
    ThreadTable(const ThreadTable&) = delete;
    ThreadTable& operator=(const ThreadTable&) = delete;
    // Threads still running are detached: they end with the process.
    ~ThreadTable();

    // Starts `routine` on a new thread; kNoThread when it cannot be started.
    ThreadHandle Start(std::function<void()> routine);

    // Waits at most `slice` for the thread's end; true once it has ended
    // (also for an unknown or released handle).
    bool WaitFor(ThreadHandle thread, std::chrono::milliseconds slice);

    // Lets go of the handle; a running thread goes on.
    void Release(ThreadHandle thread);

    // Waits for every thread still known (tests, orderly shutdown).
    void JoinAll();

private:
    struct Entry;
    std::shared_ptr<Entry> Find(ThreadHandle thread);

    std::mutex mutex_;
    std::map<ThreadHandle, std::shared_ptr<Entry>> threads_;
    ThreadHandle next_ = 1;
};
