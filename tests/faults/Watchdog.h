#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls `onTrip` on its own thread unless it is destroyed within `limit`.
// Meant for a trip that ends the process: it reports a hang that nothing
// else could get out of.
class Watchdog {
public:
    Watchdog(std::chrono::steady_clock::duration limit, std::function<void()> onTrip)
        : thread_([this, limit, onTrip = std::move(onTrip)] {
              std::unique_lock lock(mutex_);
              if (!disarmed_.wait_for(lock, limit, [this] { return done_; })) onTrip();
          })
    {
    }

    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        disarmed_.notify_all();
        thread_.join();
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable disarmed_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};
