/*
 * Keeps the system awake from a dedicated thread: Acquire starts it and waits for its answer
 * through a promise; Release sets released_, wakes it and joins it. mutex_ puts the two calls in
 * turn, while wakeMutex_ guards released_.
 */
#include "system/win32/ExecutionStateInhibitor.h"

#include <system_error>
#include <utility>

bool ExecutionStateInhibitor::Acquire()
{
    std::lock_guard lock(mutex_);
    // After a refusal the thread still waits, so a further Acquire returns false again until
    // Release ends it.
    if (holder_.joinable()) return held_;
    {
        std::lock_guard wakeLock(wakeMutex_);
        // Cleared before the thread starts, or the flag of an earlier Release would end the new
        // hold at once.
        released_ = false;
    }
    std::promise<bool> taken;
    std::future<bool> answer = taken.get_future();
    try {
        holder_ = std::thread(&ExecutionStateInhibitor::Hold, this, std::move(taken));
    } catch (const std::system_error&) {
        return false;
    }
    held_ = answer.get();
    return held_;
}

void ExecutionStateInhibitor::Release()
{
    std::lock_guard lock(mutex_);
    if (!holder_.joinable()) return;
    {
        std::lock_guard wakeLock(wakeMutex_);
        released_ = true;
    }
    wake_.notify_one();
    holder_.join();
    held_ = false;
}

// The holder thread: the state it sets lasts until it clears it (or ends).
void ExecutionStateInhibitor::Hold(std::promise<bool> taken)
{
    const bool held = setState_(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0;
    taken.set_value(held);
    std::unique_lock lock(wakeMutex_);
    // The condition also covers a Release that comes before this wait begins, and spurious
    // wake-ups.
    wake_.wait(lock, [this] { return released_; });
    if (held) setState_(ES_CONTINUOUS);
}
