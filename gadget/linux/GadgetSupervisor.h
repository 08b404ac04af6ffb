#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gadget/linux/ConfigfsGadget.h"
#include "gadget/linux/ControlChannel.h"
#include "gadget/linux/GadgetOptions.h"
#include "gadget/linux/ReportBridge.h"

class EmulatorBackend;
class ReportLog;

// Keeps each gadget on the bus exactly while its emulated device is: bound
// to its UDC and carrying reports while the emulator lists the device,
// unbound while it is away (a restart, a replug fault, a pulled cable).
// Commands and the emulator's notices are queued and carried out on the
// thread that calls Run, one at a time.
class GadgetSupervisor {
public:
    GadgetSupervisor(EmulatorBackend& emulator, const GadgetOptions& options, ReportLog& log);
    ~GadgetSupervisor();
    GadgetSupervisor(const GadgetSupervisor&) = delete;
    GadgetSupervisor& operator=(const GadgetSupervisor&) = delete;

    // Builds the gadgets and binds those whose device is on the bus. False
    // with a reason in `error`.
    bool Start(std::string& error);

    // Runs until a Quit command; then saves, unbinds and removes the gadgets.
    // 0, or 1 when the last save failed.
    int Run();

    // Thread-safe: queues a command.
    void Post(const GadgetCommand& command);

private:
    struct Gadget {
        EmulatedProduct product;
        std::string controller;
        ConfigfsGadget configfs;
        std::unique_ptr<ReportBridge> bridge;
    };
    using Clock = std::chrono::steady_clock;
    struct Replug {
        Clock::time_point at;
        EmulatedProduct product;
    };

    // Binds and unbinds to match the emulator. False with every failure in
    // `errors`.
    bool Reconcile(std::string& errors);
    void Carry(const GadgetCommand& command);
    void Unplug(EmulatedProduct product, std::uint32_t backAfterMs);
    bool Save();
    Gadget* Find(EmulatedProduct product);

    EmulatorBackend& emulator_;
    const GadgetOptions& options_;
    ReportLog& log_;
    std::vector<std::unique_ptr<Gadget>> gadgets_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<GadgetCommand> commands_;
    bool busChanged_ = false;
    std::vector<Replug> replugs_;  // only the Run thread touches it
};
