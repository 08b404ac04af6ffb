#pragma once
#include <mutex>

#include "system/SleepInhibitor.h"

// A "shutdown:sleep:handle-lid-switch" inhibitor lock of systemd-logind, in
// block mode (or "shutdown:sleep" when logind refuses the lid): a keyboard
// left half-written by a suspend, a power-off, a reboot or a closed lid may
// not start again. Taken over the system D-Bus
// (org.freedesktop.login1.Manager.Inhibit). logind hands out a file
// descriptor; the lock lasts while it is open.
class LogindInhibitor : public SleepInhibitor {
public:
    LogindInhibitor() = default;
    ~LogindInhibitor() override { Release(); }
    LogindInhibitor(const LogindInhibitor&) = delete;
    LogindInhibitor& operator=(const LogindInhibitor&) = delete;

    bool Acquire() override;
    void Release() override;

private:
    std::mutex mutex_;  // acquired on the UI thread, released by the worker
    int fd_ = -1;
};
