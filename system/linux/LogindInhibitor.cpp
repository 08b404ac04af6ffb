#include "system/linux/LogindInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace {

// The lid too: logind ignores "sleep" locks when the lid closes
// (LidSwitchIgnoreInhibited=yes by default) and honours only a
// "handle-lid-switch" lock there. That one has a polkit action of its own,
// which an administrator may deny; the lock without it is still worth having.
constexpr const char* WhatWithLid = "shutdown:sleep:handle-lid-switch";
constexpr const char* WhatWithoutLid = "shutdown:sleep";

// One Inhibit call; our own copy of the lock's descriptor, or -1 when logind
// refuses it.
int Inhibit(sd_bus* bus, const char* what)
{
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C compound literal
    sd_bus_message* reply = nullptr;
    int fd = -1, kept = -1;
    const int called = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                          "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss", what,
                                          "Corvane Keyboard Update",
                                          "A firmware update is being written to a keyboard", "block");
    // The descriptor belongs to the reply: keep a copy of our own.
    if (called >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0) kept = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return kept;
}

}  // namespace

bool LogindInhibitor::Acquire()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) return true;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    fd_ = Inhibit(bus, WhatWithLid);
    if (fd_ < 0) fd_ = Inhibit(bus, WhatWithoutLid);
    sd_bus_flush_close_unref(bus);
    return fd_ >= 0;
}

void LogindInhibitor::Release()
{
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) close(fd_);
    // Back to -1, so that a later Release, such as the destructor's, does not close a number
    // reused for something else.
    fd_ = -1;
}
