#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "emulator/EmulatedProduct.h"

// One command read from the control fifo.
struct GadgetCommand {
    enum class Kind { Pull, PullAtWrite, Save, Quit } kind = Kind::Save;
    EmulatedProduct device = EmulatedProduct::Keyboard;
    std::uint32_t atWrite = 0;  // PullAtWrite: the write command, counted from now
    std::uint32_t backAfterMs = 0;
};

// Parses one line ("pull keyboard 3000"); false with a reason in `error`.
bool ParseGadgetCommand(const std::string& line, GadgetCommand& command, std::string& error);

// Reads command lines from a fifo (made when missing) on a thread of its
// own and hands each to `onCommand`; a line it cannot parse is reported on
// standard error and skipped. Writers may come and go.
class ControlChannel {
public:
    explicit ControlChannel(std::function<void(const GadgetCommand&)> onCommand);
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    bool Open(const std::string& path, std::string& error);

private:
    void ReadLoop();

    std::function<void(const GadgetCommand&)> onCommand_;
    int fifo_ = -1;
    int wake_[2] = {-1, -1};  // written to stop the reader
    std::thread reader_;
};
