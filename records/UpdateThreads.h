#pragma once
#include <mutex>
#include <optional>
#include <thread>

// Which calls on the devices belong to an update: those of the thread that
// asks the device for the request, then of the thread the answer goes to,
// until the worker starts, then those of the worker. The
// dongle poll's probes (its own thread, before the request and after the
// update) do not: how many there are depends on timing alone. Before the
// worker starts the poll has been stopped, so the first other thread that
// calls after that is the worker.
class UpdateThreads {
public:
    // The calling thread makes a request.
    void RequestStarts();
    // The device answered the request: the calling thread (the UI thread)
    // goes on with it.
    void RequestMovesHere();
    // The worker is about to start.
    void WorkerStarts();
    // The update ended: no call belongs to it any more.
    void Ends();

    // True when a call from the calling thread belongs to the update.
    bool CallBelongs();
    // True between RequestStarts and Ends.
    bool Active();

private:
    enum class Phase { Idle, Request, Worker };
    std::mutex mutex_;
    Phase phase_ = Phase::Idle;
    std::thread::id requester_;
    std::optional<std::thread::id> worker_;
};
