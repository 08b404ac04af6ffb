#pragma once
#include <systemd/sd-bus.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A private message bus with a stand-in for logind's Manager on it, so that
// the inhibitor can be taken for real without a system bus on the machine.
class FakeLogind {
public:
    FakeLogind();
    ~FakeLogind();

    bool Ready() const { return ready_; }
    const std::string& Address() const { return address_; }
    // The Inhibit calls seen: "what|who|why|mode".
    std::vector<std::string> Calls();
    // True while the descriptor handed out by the last call is open somewhere.
    bool LockHeld();
    // Waits (a few seconds at most) until every copy of that descriptor has
    // been closed: the bus daemon lets go of its own copies a moment later.
    bool LockReleased();

    // From now on refuses (as polkit does) every call whose "what" names this
    // lock type, e.g. "handle-lid-switch".
    void Refuse(const std::string& lockType);

    // Records a call and returns the write end of a new lock pipe; -2 when
    // the call is refused.
    int Inhibit(const char* what, const char* who, const char* why, const char* mode);

private:
    void Serve();

    pid_t daemon_ = -1;
    std::string address_;
    sd_bus* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> refused_;
    int lockReadEnd_ = -1;
};
