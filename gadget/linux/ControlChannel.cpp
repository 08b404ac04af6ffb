/*
 * Turns lines of text arriving on a fifo into GadgetCommand values and passes them to a callback.
 * Open makes the fifo and a wake pipe, then starts the thread that runs ReadLoop; the destructor
 * writes to the pipe, joins the thread and only then closes the descriptors. The callback runs on
 * that reader thread, so it must guard what it shares with other threads and must not destroy the
 * channel, which would make the thread join itself.
 */
#include "gadget/linux/ControlChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

bool ParseDevice(const std::string& word, EmulatedProduct& device)
{
    if (word == "keyboard") device = EmulatedProduct::Keyboard;
    else if (word == "dongle") device = EmulatedProduct::Dongle;
    else return false;
    return true;
}

}  // namespace

bool ParseGadgetCommand(const std::string& line, GadgetCommand& command, std::string& error)
{
    // Words are split at any white space, and text after the last expected word is ignored.
    // `command` is assigned only on success, so a refused line leaves the caller's value as it
    // was.
    std::istringstream words(line);
    std::string verb, device;
    words >> verb;
    GadgetCommand parsed;
    bool ok = true;
    if (verb == "save") {
        parsed.kind = GadgetCommand::Kind::Save;
    } else if (verb == "quit") {
        parsed.kind = GadgetCommand::Kind::Quit;
    } else if (verb == "pull") {
        parsed.kind = GadgetCommand::Kind::Pull;
        ok = static_cast<bool>(words >> device >> parsed.backAfterMs) && ParseDevice(device, parsed.device);
    } else if (verb == "pull-at-write") {
        parsed.kind = GadgetCommand::Kind::PullAtWrite;
        // "pull-at-write dongle 5 2000" gives atWrite 5 and backAfterMs 2000. The count starts at
        // 1, so 0 is refused.
        ok = static_cast<bool>(words >> device >> parsed.atWrite >> parsed.backAfterMs) &&
             ParseDevice(device, parsed.device) && parsed.atWrite > 0;
    } else {
        ok = false;
    }
    if (!ok) {
        error = "not a command: \"" + line + "\"";
        return false;
    }
    command = parsed;
    return true;
}

ControlChannel::ControlChannel(std::function<void(const GadgetCommand&)> onCommand)
    : onCommand_(std::move(onCommand))
{
}

ControlChannel::~ControlChannel()
{
    // Not joinable when Open was never called or failed; then only the descriptors that were
    // opened need closing.
    if (reader_.joinable()) {
        const char stop = 0;
        [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stop, 1);
        reader_.join();
    }
    for (int fd : {fifo_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

bool ControlChannel::Open(const std::string& path, std::string& error)
{
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) {
        error = "cannot make the fifo " + path + ": " + std::strerror(errno);
        return false;
    }
    // Opened for writing too, so that the fifo never reads as ended when
    // the last writer goes.
    fifo_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void ControlChannel::ReadLoop()
{
    std::string pending;
    for (;;) {
        pollfd ready[2] = {{fifo_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) continue;
        // Checked before the fifo, so a stop wins over commands still waiting there. The byte is
        // never read, as its arrival is the whole message.
        if (ready[1].revents != 0) return;
        char buffer[256];
        const ssize_t got = ::read(fifo_, buffer, sizeof buffer);
        // The fifo is non-blocking, so a read that finds nothing returns at once and the loop goes
        // back to poll.
        if (got <= 0) continue;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        // One read may hold several lines or part of one. After "save\npull key" the first line is
        // handled and "pull key" stays in `pending` until its newline comes.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            GadgetCommand command;
            std::string error;
            if (ParseGadgetCommand(line, command, error)) onCommand_(command);
            else std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
        }
    }
}
