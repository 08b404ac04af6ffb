#pragma once
// The dialog's one bar and status line for several devices updated at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/UpdateSurface.h"
#include "ui/WindowServices.h"

// What the updates of several devices share: the bar shows their mean
// progress and the status line how many are done; each device's messages
// start with its address. Thread-safe: each device's procedure calls its
// own surface from its own thread.
class DevicesOnOneBar {
public:
    DevicesOnOneBar(WindowServices& ui, const void* owner, ControlHandle progress, std::vector<std::string> addresses);

    std::size_t Count() const { return addresses_.size(); }
    // The surface of the `index`-th device.
    UpdateSurface& Surface(std::size_t index) { return *surfaces_[index]; }
    // The `index`-th device's update has ended, whatever its end.
    void Done(std::size_t index);
    // The `index`-th device's messages go through `services` (its own
    // record's, say) rather than the bar's. Before its surface is used.
    void ShowMessagesThrough(std::size_t index, WindowServices& services) { messages_[index] = &services; }

    // For the surfaces.
    void Progress(std::size_t index, int percent);
    void ShowStatus();
    void Message(std::size_t index, const std::string& text, MessageKind kind);
    WindowServices& Ui() { return ui_; }

private:
    WindowServices& ui_;
    const void* owner_;
    ControlHandle progress_;
    std::vector<std::string> addresses_;
    std::vector<std::unique_ptr<UpdateSurface>> surfaces_;
    std::vector<WindowServices*> messages_;  // each device's message boxes
    std::mutex mutex_;  // guards the two below
    std::vector<int> percents_;
    std::vector<bool> done_;
};
