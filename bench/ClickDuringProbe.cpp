#include "bench/ClickDuringProbe.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/BenchFirmware.h"
#include "bench/BenchServices.h"
#include "emulator/EmulatorBackend.h"
#include "hid/ForwardingBackend.h"
#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "ui/CUpdateDlg.h"
#include "protocol/Products.h"

namespace {

using Clock = std::chrono::steady_clock;

// Forwards to the emulator. Once armed, notes the first wait for a report
// that a thread other than the UI thread (the one that built it) begins:
// from then on a probe is under way.
class ProbeSignal : public ForwardingBackend {
public:
    explicit ProbeSignal(HidBackend& inner) : ForwardingBackend(inner), ui_(std::this_thread::get_id()) {}

    void Arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        seen_ = false;
    }

    // False when no probe began within a minute.
    bool AwaitProbe()
    {
        std::unique_lock lock(mutex_);
        return seenChanged_.wait_for(lock, std::chrono::minutes(1), [&] { return seen_; });
    }

    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (timeoutMs != 0 && std::this_thread::get_id() != ui_) Note();
        return ForwardingBackend::Read(handle, data, length, timeoutMs);
    }

private:
    void Note()
    {
        std::lock_guard lock(mutex_);
        if (!armed_) return;
        armed_ = false;
        seen_ = true;
        seenChanged_.notify_all();
    }

    const std::thread::id ui_;
    std::mutex mutex_;
    std::condition_variable seenChanged_;
    bool armed_ = false;
    bool seen_ = false;
};

// The dialog logic on the emulator in real time, driven from this thread as
// the UI thread.
struct ProbeRig {
    explicit ProbeRig(Scenario scenario) : emulator(std::move(scenario)), signal(emulator)
    {
        dlg = std::make_unique<CUpdateDlg>(ui, signal);
        dlg->OnInitDialog();
    }

    ~ProbeRig()
    {
        emulator.SetSilent(EmulatedProduct::Dongle, false);
        dlg->WaitForUpdate();
        if (dlg->Poll().HasThread()) dlg->OnWiredRoute();  // stops the poll
        dlg.reset();
    }

    // One click on a radio button; how long the handler held this thread, in ms.
    double Click(bool wireless)
    {
        const auto start = Clock::now();
        ui.CheckRadio(wireless ? IDC_WIRELESS : IDC_WIRED);
        if (wireless) dlg->OnWirelessRoute();
        else dlg->OnWiredRoute();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    EmulatorBackend emulator;
    ProbeSignal signal;
    BenchServices ui;
    std::unique_ptr<CUpdateDlg> dlg;
};

// The wireless route polls an answering dongle; it falls silent, and the
// click comes as the poll's next probe begins to wait for its reply.
double ClickDuringPoll(bool wireless)
{
    ProbeRig rig{Scenario{}};
    rig.Click(true);  // the wireless route: the poll runs
    rig.emulator.SetSilent(EmulatedProduct::Dongle, true);
    rig.signal.Arm();
    if (!rig.signal.AwaitProbe()) return -1;
    return rig.Click(wireless);
}

// A wireless update of one block; the dongle falls silent while the result
// is shown, and the click comes as the probe at the update's end begins to
// wait for its reply.
double ClickAtUpdateEnd(bool wireless)
{
    Scenario scenario;
    scenario.keyboard.onCable = false;
    scenario.restartDelayMs = 200;
    BenchFirmware firmware(105, KeyboardPid, 4096);
    ProbeRig rig(scenario);
    rig.ui.ChooseFile(firmware.Path());
    rig.Click(true);
    rig.ui.OnBox([&](const std::string& text) {
        if (text != "Update succeeded.\n") return;
        rig.emulator.SetSilent(EmulatedProduct::Dongle, true);
        rig.signal.Arm();
    });
    rig.dlg->StartUpdate();
    if (!rig.signal.AwaitProbe()) return -1;
    const double blocked = rig.Click(wireless);
    rig.ui.OnBox(nullptr);
    return blocked;
}

}  // namespace

double MeasureUpdateClickWithSilentDongle()
{
    BenchFirmware firmware(105, KeyboardPid, 4096);
    ProbeRig rig{Scenario{}};
    rig.ui.ChooseFile(firmware.Path());
    rig.Click(true);
    rig.emulator.SetSilent(EmulatedProduct::Dongle, true);
    rig.ui.QueuePosts(true);
    std::atomic<bool> boxed{false};
    Clock::time_point boxAt{};
    rig.ui.OnBox([&](const std::string&) {
        boxAt = Clock::now();
        boxed = true;
    });
    auto start = Clock::now();
    rig.dlg->StartUpdate();
    double longest = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The request's link query waits five times 1000 ms for a silent dongle.
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    while (!boxed && Clock::now() < giveUp) {
        if (!rig.ui.AwaitPosted(std::chrono::milliseconds(100))) continue;
        start = Clock::now();
        rig.ui.RunPosted();
        const Clock::time_point end = boxed ? boxAt : Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
    }
    rig.ui.OnBox(nullptr);
    rig.ui.QueuePosts(false);
    rig.dlg->WaitForUpdate();
    return boxed ? longest : -1;
}

double ClickBlocks::Longest() const
{
    const double all[] = {wiredDuringPoll, wirelessDuringPoll, wiredAtUpdateEnd, wirelessAtUpdateEnd};
    if (std::any_of(std::begin(all), std::end(all), [](double ms) { return ms < 0; })) return -1;
    return *std::max_element(std::begin(all), std::end(all));
}

ClickBlocks MeasureClicksDuringSilentProbe()
{
    ClickBlocks blocks;
    blocks.wiredDuringPoll = ClickDuringPoll(false);
    blocks.wirelessDuringPoll = ClickDuringPoll(true);
    blocks.wiredAtUpdateEnd = ClickAtUpdateEnd(false);
    blocks.wirelessAtUpdateEnd = ClickAtUpdateEnd(true);
    return blocks;
}
