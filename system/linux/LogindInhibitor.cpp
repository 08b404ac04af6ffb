/*
 * Holds a logind lock by keeping its file descriptor open: Acquire asks for it over the system bus
 * and keeps a duplicate, and Release closes that. One mutex covers both calls.
 */
#include "system/linux/LogindInhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

bool LogindInhibitor::Acquire()
{
    std::lock_guard lock(mutex_);
    // A second Acquire keeps the first descriptor; overwriting it would leak it and leave the lock
    // held after Release.
    if (fd_ >= 0) return true;
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int fd = -1;
    const int called = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                          "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                                          "shutdown:sleep", "Corvane Keyboard Update",
                                          "A firmware update is being written to a keyboard", "block");
    // The descriptor belongs to the reply: keep a copy of our own.
    if (called >= 0 && sd_bus_message_read(reply, "h", &fd) >= 0) fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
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
