/*
 * Start builds one gadget per requested device, subscribes to the emulator's changes and makes the
 * first binding pass; Run then loops until a Quit. Other threads just leave work behind under
 * mutex_: Post queues a command, the change listener raises busChanged_, and both signal wake_.
 * Each pass of Run takes that work, plugs back cables that are due, carries out the commands and
 * lets Reconcile bind or unbind. Commands change the emulator's state, not the gadgets directly,
 * so Reconcile is the one place where a running gadget joins or leaves the bus.
 */
#include "gadget/linux/GadgetSupervisor.h"

#include <cstdio>
#include <thread>

#include "devices/EmulatorState.h"
#include "emulator/EmulatorBackend.h"
#include "gadget/linux/GadgetStatus.h"
#include "gadget/linux/ReportLog.h"
#include "protocol/Products.h"

namespace {

constexpr std::chrono::milliseconds LastAnswerGrace{20};

// A serial of its own gives the gadget a folder of its own: another run's
// gadgets (built under their own serial) are left alone.
GadgetIdentity IdentityOf(EmulatedProduct product, const std::string& serial)
{
    // Serial "T1" gives the folder "corvane-keyboard-T1" and the USB serial "T1"; an empty one
    // gives "corvane-keyboard" and "CVK-EMULATED". The product in the folder name keeps two
    // devices with the same serial apart.
    const std::string suffix = serial.empty() ? "" : "-" + serial;
    if (product == EmulatedProduct::Keyboard)
        return GadgetIdentity{"corvane-keyboard" + suffix, VendorId, KeyboardPid, 0x0100, "Corvane",
                              "Corvane Keyboard", serial.empty() ? "CVK-EMULATED" : serial};
    return GadgetIdentity{"corvane-dongle" + suffix, VendorId, DonglePid, 0x0100, "Corvane",
                          "Corvane 2.4 GHz Receiver", serial.empty() ? "CVD-EMULATED" : serial};
}

}  // namespace

GadgetSupervisor::GadgetSupervisor(EmulatorBackend& emulator, const GadgetOptions& options, ReportLog& log)
    : emulator_(emulator), options_(options), log_(log)
{
}

GadgetSupervisor::~GadgetSupervisor()
{
    // The listener holds `this`, so it is taken off before the members go. The loop covers a Start
    // that failed halfway, and runs again after a normal Run.
    emulator_.SetDeviceChangeListener(nullptr);
    for (auto& gadget : gadgets_) {
        if (gadget->bridge) gadget->bridge->Stop();
        gadget->configfs.Remove();
    }
}

bool GadgetSupervisor::Start(std::string& error)
{
    if (!GadgetFrameworkReady(error)) return false;
    std::vector<std::string> controllers = options_.controllers;
    if (controllers.empty()) controllers = DeviceControllers();
    if (controllers.size() < options_.devices.size()) {
        error = std::to_string(options_.devices.size()) + " devices need as many USB device controllers; " +
                "this machine has " + std::to_string(controllers.size()) +
                " (on a virtual machine: modprobe dummy_hcd num=2)";
        return false;
    }
    // Devices and controllers pair up by index: with the default list the keyboard takes the first
    // controller and the dongle the second. Surplus controllers stay unused.
    for (std::size_t i = 0; i < options_.devices.size(); ++i) {
        auto gadget = std::make_unique<Gadget>();
        gadget->product = options_.devices[i];
        gadget->controller = controllers[i];
        gadget->bridge = std::make_unique<ReportBridge>(emulator_, gadget->product, log_);
        if (!gadget->configfs.Create(IdentityOf(gadget->product, options_.serialNumber), error)) return false;
        gadgets_.push_back(std::move(gadget));
    }
    // Registered before the first Reconcile, so a change during that pass still leaves busChanged_
    // set for Run. It must not unbind from here: that joins the bridge's threads, and a notice
    // arriving on one of them would wait for itself.
    emulator_.SetDeviceChangeListener([this](std::uint32_t) {
        std::lock_guard lock(mutex_);
        busChanged_ = true;
        wake_.notify_all();
    });
    // A controller another gadget holds (or a missing one) is an error here,
    // not a device quietly left off the bus.
    return Reconcile(error);
}

void GadgetSupervisor::Post(const GadgetCommand& command)
{
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
    wake_.notify_all();
}

// Null when the product was not among the requested devices; Carry then drops the command.
GadgetSupervisor::Gadget* GadgetSupervisor::Find(EmulatedProduct product)
{
    for (auto& gadget : gadgets_)
        if (gadget->product == product) return gadget.get();
    return nullptr;
}

// Compares what the emulator says with what is bound and acts on a difference, so an extra call
// with nothing changed does nothing. A failure on one gadget does not keep the others from their
// turn; two failures come back as "first; second".
bool GadgetSupervisor::Reconcile(std::string& errors)
{
    errors.clear();
    const auto failed = [&](const std::string& error) { errors += (errors.empty() ? "" : "; ") + error; };
    for (auto& gadget : gadgets_) {
        const bool present = emulator_.Present(gadget->product);
        std::string error;
        if (!present && gadget->configfs.Bound()) {
            // A last answer (a restart's) gets a moment to reach the host, as a
            // real device sends its reply before it resets; then the bridge
            // lets go of the node before the node goes away.
            std::this_thread::sleep_for(LastAnswerGrace);
            gadget->bridge->Stop();
            if (gadget->configfs.Unbind(error)) log_.Event(gadget->product, "unbound");
            else failed(error);
        } else if (present && !gadget->configfs.Bound()) {
            // The bind has to come first, because the bridge opens the node that appears with it.
            // Start may wait seconds for that node, and Run handles no other command meanwhile.
            if (!gadget->configfs.Bind(gadget->controller, error)) {
                failed(error);
                continue;
            }
            log_.Event(gadget->product, "bound to " + gadget->controller);
            if (!gadget->bridge->Start(gadget->configfs.UpdateNode(), error)) failed(error);
        }
    }
    return errors.empty();
}

// Only changes the emulated cable and notes when it goes back in; the Reconcile at the end of the
// same pass does the unbinding.
void GadgetSupervisor::Unplug(EmulatedProduct product, std::uint32_t backAfterMs)
{
    log_.Event(product, "pulled for " + std::to_string(backAfterMs) + " ms");
    emulator_.SetOnCable(product, false);
    replugs_.push_back(Replug{Clock::now() + std::chrono::milliseconds(backAfterMs), product});
}

void GadgetSupervisor::Carry(const GadgetCommand& command)
{
    Gadget* gadget = Find(command.device);
    switch (command.kind) {
    case GadgetCommand::Kind::Pull:
        if (gadget != nullptr) Unplug(command.device, command.backAfterMs);
        break;
    case GadgetCommand::Kind::PullAtWrite:
        if (gadget == nullptr) break;
        log_.Event(command.device, "armed: pull at write " + std::to_string(command.atWrite) + " from now");
        // The bridge's thread only posts; the unplug happens here, in order.
        gadget->bridge->ArmPull(command.atWrite, [this, command] {
            // `command` is captured by copy because the original sits in a queue local to one pass
            // of Run, long gone when the write arrives.
            Post(GadgetCommand{GadgetCommand::Kind::Pull, command.device, 0, command.backAfterMs});
        });
        break;
    case GadgetCommand::Kind::Save:
        Save();
        break;
    case GadgetCommand::Kind::Quit:
        break;
    }
}

// State and status are written independently: a failed state save still lets the status be
// written, but the result is false if either failed. An empty path skips its file and counts as
// success.
bool GadgetSupervisor::Save()
{
    std::string error;
    bool saved = true;
    if (!options_.statePath.empty() && !SaveEmulatorState(options_.statePath, emulator_, error)) {
        std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
        saved = false;
    }
    if (options_.statusPath.empty()) return saved;
    std::vector<DeviceLine> lines;
    for (auto& gadget : gadgets_)
        lines.push_back(DeviceLine{ProductWord(gadget->product), emulator_.Present(gadget->product),
                                   gadget->configfs.Bound(), gadget->bridge->WritesSeen()});
    if (WriteGadgetStatus(options_.statusPath, emulator_, lines, error)) return saved;
    std::fprintf(stderr, "corvane-gadget: %s\n", error.c_str());
    return false;
}

int GadgetSupervisor::Run()
{
    for (;;) {
        std::deque<GadgetCommand> commands;
        bool changed = false;
        {
            std::unique_lock lock(mutex_);
            // With no replug pending the wait has no deadline and ends on a command or a notice.
            // Otherwise the earliest replug sets it, and one already overdue ends the wait at
            // once.
            auto next = Clock::time_point::max();
            for (const Replug& replug : replugs_) next = std::min(next, replug.at);
            wake_.wait_until(lock, next, [&] { return !commands_.empty() || busChanged_ || Clock::now() >= next; });
            // Takes the whole batch and then lets go of mutex_. Holding it further would deadlock:
            // Reconcile joins bridge threads, and one of those may be waiting for the mutex in
            // Post.
            commands.swap(commands_);
            changed = busChanged_;
            busChanged_ = false;
        }
        const auto now = Clock::now();
        // Replugs come before this pass's commands, so even a pull for 0 ms is seen as an absence:
        // this pass unbinds, and the next one, which starts at once, plugs back.
        for (auto it = replugs_.begin(); it != replugs_.end();) {
            if (it->at > now) {
                ++it;
                continue;
            }
            log_.Event(it->product, "plugged back");
            emulator_.SetOnCable(it->product, true);
            changed = true;
            it = replugs_.erase(it);
        }
        bool quit = false;
        for (const GadgetCommand& command : commands) {
            // Quit does not cut the batch short; commands queued behind it are still carried out
            // before the loop ends.
            if (command.kind == GadgetCommand::Kind::Quit) quit = true;
            else Carry(command);
        }
        // A pull's removal notice may still be on its way: look anyway.
        // A failure once running is told and the run goes on: the device
        // stays off the bus, as a real one that failed to come back would.
        std::string errors;
        if ((changed || !commands.empty()) && !Reconcile(errors))
            std::fprintf(stderr, "corvane-gadget: %s\n", errors.c_str());
        if (quit) break;
    }
    // Saved before the teardown, so the status shows the gadgets as they were bound during the
    // run.
    const bool saved = Save();
    for (auto& gadget : gadgets_) {
        gadget->bridge->Stop();
        gadget->configfs.Remove();
    }
    return saved ? 0 : 1;
}
