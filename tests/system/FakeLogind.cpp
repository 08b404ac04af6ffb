/*
 * Runs a private dbus-daemon and answers logind's Inhibit method on it from a background thread,
 * giving each granted caller the write end of a pipe. The read end stays here, so polling it for
 * hang-up shows whether that lock is still held. The constructor finishes the bus setup before the
 * thread starts, and the destructor joins the thread before freeing the bus. One mutex guards the
 * recorded calls, the refusals and the read end.
 */
#include "tests/system/FakeLogind.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

int OnInhibit(sd_bus_message* message, void* self, sd_bus_error*)
{
    const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    if (sd_bus_message_read(message, "ssss", &what, &who, &why, &mode) < 0) return -EINVAL;
    const int lock = static_cast<FakeLogind*>(self)->Inhibit(what, who, why, mode);
    if (lock == -2)
        return sd_bus_reply_method_errorf(message, "org.freedesktop.DBus.Error.AccessDenied",
                                          "Permission denied");
    if (lock < 0) return -errno;
    const int replied = sd_bus_reply_method_return(message, "h", lock);
    // Left open, this descriptor would keep the pipe from hanging up once the client lets go, and
    // LockReleased would time out.
    close(lock);  // the reply carries its own copy
    return replied;
}

const sd_bus_vtable ManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Starts a session-type dbus-daemon and returns its address.
pid_t StartDaemon(std::string& address)
{
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
        _exit(127);
    }
    // With the parent's write end still open, the read below would never see end of file if the
    // daemon failed to start.
    close(out[1]);
    char line[512] = {};
    std::size_t got = 0;
    while (got < sizeof line - 1) {
        const ssize_t n = read(out[0], line + got, 1);
        if (n <= 0 || line[got] == '\n') break;
        ++got;
    }
    line[got] = '\0';
    close(out[0]);
    address = line;
    return pid;
}

}  // namespace

FakeLogind::FakeLogind()
{
    daemon_ = StartDaemon(address_);
    if (daemon_ < 0 || address_.empty()) return;
    // Descriptor passing has to be negotiated before the bus starts, as the Inhibit reply carries
    // one.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
        sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_negotiate_fds(bus_, 1) < 0 || sd_bus_start(bus_) < 0)
        return;
    if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 ManagerVtable, this) < 0 ||
        sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0)
        return;
    ready_ = true;
    thread_ = std::thread(&FakeLogind::Serve, this);
}

FakeLogind::~FakeLogind()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
    if (lockReadEnd_ >= 0) close(lockReadEnd_);
    // A failed start leaves -1 here, and kill with -1 would signal every process this user may
    // signal.
    if (daemon_ > 0) {
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
    }
}

void FakeLogind::Serve()
{
    while (!stop_) {
        const int processed = sd_bus_process(bus_, nullptr);
        if (processed > 0) continue;
        sd_bus_wait(bus_, 20'000);  // microseconds, so that stop_ is seen soon
    }
}

void FakeLogind::Refuse(const std::string& lockType)
{
    std::lock_guard guard(mutex_);
    refused_.push_back(lockType);
}

int FakeLogind::Inhibit(const char* what, const char* who, const char* why, const char* mode)
{
    std::lock_guard guard(mutex_);
    calls_.push_back(std::string(what) + "|" + who + "|" + why + "|" + mode);
    // The outer colons make only whole entries match: "sleep" is found in ":shutdown:sleep:", but
    // "lid" is not found in ":handle-lid-switch:".
    const std::string types = std::string(":") + what + ":";
    for (const std::string& refused : refused_)
        if (types.find(":" + refused + ":") != std::string::npos) return -2;
    int lock[2];
    if (pipe(lock) != 0) return -1;
    // Only the latest granted lock is tracked; a refused call returns earlier and leaves the
    // previous pipe in place.
    if (lockReadEnd_ >= 0) close(lockReadEnd_);
    lockReadEnd_ = lock[0];
    return lock[1];
}

std::vector<std::string> FakeLogind::Calls()
{
    std::lock_guard guard(mutex_);
    return calls_;
}

bool FakeLogind::LockHeld()
{
    std::lock_guard guard(mutex_);
    if (lockReadEnd_ < 0) return false;
    pollfd fd{lockReadEnd_, POLLIN, 0};
    // Once every write end is closed the read end reports hang-up.
    return poll(&fd, 1, 0) == 0;
}

bool FakeLogind::LockReleased()
{
    std::lock_guard guard(mutex_);
    if (lockReadEnd_ < 0) return true;
    pollfd fd{lockReadEnd_, POLLIN, 0};
    // The mutex stays held for up to 5 seconds here, so an Inhibit call arriving meanwhile waits.
    return poll(&fd, 1, 5000) == 1;
}
