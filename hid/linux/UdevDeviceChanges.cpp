/*
 * A worker thread sleeps in poll on the udev monitor and on an eventfd, and turns hidraw events
 * into listener calls. Start builds the udev context, the monitor, the eventfd and last the
 * thread; Stop wakes and joins the thread before it releases the rest. Replacing a listener goes
 * through Stop, so two threads never run at once.
 */
#include "hid/linux/UdevDeviceChanges.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "hid/HidBackend.h"

void UdevDeviceChanges::SetDeviceChangeListener(std::function<void(std::uint32_t)> listener)
{
    Stop();
    // An empty listener leaves the watch stopped.
    if (listener) Start(std::move(listener));
}

bool UdevDeviceChanges::Start(std::function<void(std::uint32_t)> listener)
{
    Stop();
    udev_ = udev_new();
    if (udev_ == nullptr) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    // The filter goes in before receiving is enabled, so events of other subsystems do not queue
    // up.
    if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        Stop();
        return false;
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        Stop();
        return false;
    }
    thread_ = std::thread(&UdevDeviceChanges::Run, this, std::move(listener),
                          udev_monitor_get_fd(monitor_), stopFd_);
    return true;
}

void UdevDeviceChanges::Stop()
{
    if (thread_.joinable()) {
        std::uint64_t one = 1;
        // A nonzero counter makes the eventfd readable, which ends the poll that has no timeout.
        [[maybe_unused]] auto written = write(stopFd_, &one, sizeof one);
        // Run uses monitor_ until it returns, so nothing below may be released before this join.
        thread_.join();
    }
    if (stopFd_ >= 0) close(stopFd_);
    stopFd_ = -1;
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    if (udev_ != nullptr) udev_unref(udev_);
    udev_ = nullptr;
}

void UdevDeviceChanges::Run(std::function<void(std::uint32_t)> listener, int monitorFd, int stopFd)
{
    for (;;) {
        pollfd fds[2] = {{monitorFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Tested before the monitor, so a stop wins over an event that is already waiting.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (device == nullptr) continue;
        const char* action = udev_device_get_action(device);
        // Other actions, such as "change", are dropped.
        if (action != nullptr && std::strcmp(action, "add") == 0) listener(kDeviceArrival);
        if (action != nullptr && std::strcmp(action, "remove") == 0) listener(kDeviceRemoveComplete);
        udev_device_unref(device);
    }
}
