#pragma once
#include <atomic>

#include "cli/TerminalServices.h"

class ReplayBackend;

// The terminal services for a replay: message boxes are held against the
// record and answered as the user answered them then, nothing is printed,
// and time is counted rather than waited for: a pause moves the clock on at
// once, so a replay takes no longer than the tool needs to compute it, and
// waits bounded in time end after as many tries as they did.
class ReplayServices : public TerminalServices {
public:
    ReplayServices(TerminalSettings settings, ReplayBackend& player);

    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override;
    void SetProgressPos(ControlHandle, int) override {}
    void Sleep(std::uint32_t milliseconds) override;
    std::uint64_t TickCountMs() override { return clockMs_.load(); }
    void DebugOutput(const std::string&) override {}

private:
    ReplayBackend& player_;
    std::atomic<std::uint64_t> clockMs_{0};
};
