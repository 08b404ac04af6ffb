#pragma once
#include <cstdint>
#include <functional>
#include <thread>

// Watches the hidraw subsystem and reports "add" as an arrival (0x8000) and
// "remove" as a removal (0x8004), on a thread of its own.
class UdevMonitor {
public:
    UdevMonitor() = default;
    ~UdevMonitor() { Stop(); }
    UdevMonitor(const UdevMonitor&) = delete;
    UdevMonitor& operator=(const UdevMonitor&) = delete;

    // Returns false when no monitor could be set up (no udev); the tool then
    // works without notices.
    bool Start(std::function<void(std::uint32_t eventCode)> listener);
    void Stop();

private:
    void Run(std::function<void(std::uint32_t)> listener, int monitorFd, int stopFd);

    std::thread thread_;
    int stopFd_ = -1;
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
};
