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
struct ClickSetUp {
    explicit ClickSetUp(Scenario scenario) : emulator(std::move(scenario)), signal(emulator)
    {
        logic = std::make_unique<CUpdateDlg>(ui, signal);
        logic->OnInitDialog();
    }

    ~ClickSetUp()
    {
        emulator.SetSilent(EmulatedProduct::Dongle, false);
        logic->WaitForUpdate();
        if (logic->Poll().HasThread()) logic->OnWiredRoute();  // stops the poll
        logic.reset();
    }

    // One click on a radio button; how long the handler held this thread, in ms.
    double Click(Route route)
    {
        const auto start = Clock::now();
        ui.CheckRadio(route == Route::Wireless ? IDC_WIRELESS : IDC_WIRED);
        if (route == Route::Wireless) logic->OnWirelessRoute();
        else logic->OnWiredRoute();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    EmulatorBackend emulator;
    ProbeSignal signal;
    BenchServices ui;
    std::unique_ptr<CUpdateDlg> logic;
};

// The wireless route polls an answering dongle; it falls silent, and the
// click comes as the poll's next probe begins to wait for its reply.
double ClickDuringPoll(Route route)
{
    ClickSetUp setUp{Scenario{}};
    setUp.Click(Route::Wireless);  // the poll runs
    setUp.emulator.SetSilent(EmulatedProduct::Dongle, true);
    setUp.signal.Arm();
    if (!setUp.signal.AwaitProbe()) return -1;
    return setUp.Click(route);
}

// A wireless update of one block; the dongle falls silent while the result
// is shown, and the click comes as the probe at the update's end begins to
// wait for its reply.
double ClickAtUpdateEnd(Route route)
{
    Scenario scenario;
    scenario.keyboard.onCable = false;
    scenario.restartDelayMs = 200;
    BenchFirmware firmware(105, KeyboardPid, 4096);
    ClickSetUp setUp(scenario);
    setUp.ui.ChooseFile(firmware.Path());
    setUp.Click(Route::Wireless);
    setUp.ui.OnBox([&](const std::string& text) {
        if (text != "Update succeeded.\n") return;
        setUp.emulator.SetSilent(EmulatedProduct::Dongle, true);
        setUp.signal.Arm();
    });
    setUp.logic->StartUpdate();
    if (!setUp.signal.AwaitProbe()) return -1;
    const double blocked = setUp.Click(route);
    setUp.ui.OnBox(nullptr);
    return blocked;
}

}  // namespace

double MeasureUpdateClickWithSilentDongle()
{
    BenchFirmware firmware(105, KeyboardPid, 4096);
    ClickSetUp setUp{Scenario{}};
    setUp.ui.ChooseFile(firmware.Path());
    setUp.Click(Route::Wireless);
    setUp.emulator.SetSilent(EmulatedProduct::Dongle, true);
    setUp.ui.QueuePosts(true);
    std::atomic<bool> boxed{false};
    Clock::time_point boxAt{};
    setUp.ui.OnBox([&](const std::string&) {
        boxAt = Clock::now();
        boxed = true;
    });
    auto start = Clock::now();
    setUp.logic->StartUpdate();
    double longest = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The request's link query waits five times 1000 ms for a silent dongle.
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    while (!boxed && Clock::now() < giveUp) {
        if (!setUp.ui.AwaitPosted(std::chrono::milliseconds(100))) continue;
        start = Clock::now();
        setUp.ui.RunPosted();
        const Clock::time_point end = boxed ? boxAt : Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(end - start).count());
    }
    setUp.ui.OnBox(nullptr);
    setUp.ui.QueuePosts(false);
    setUp.logic->WaitForUpdate();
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
    blocks.wiredDuringPoll = ClickDuringPoll(Route::Wired);
    blocks.wirelessDuringPoll = ClickDuringPoll(Route::Wireless);
    blocks.wiredAtUpdateEnd = ClickAtUpdateEnd(Route::Wired);
    blocks.wirelessAtUpdateEnd = ClickAtUpdateEnd(Route::Wireless);
    return blocks;
}
