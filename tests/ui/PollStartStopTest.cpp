// Starting and stopping the dongle poll: never two poll threads, never a lost
// thread handle, and never a UI thread that waits for the dongle's replies.
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "protocol/Queries.h"
#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

namespace {

constexpr const char* Success = "Update succeeded.\n";

// Between the dialog and the emulator. Once armed, the first wait for a
// report begun on a thread other than the test's own (which plays the UI
// thread) is held until the test has started its click; from then on the
// waits that thread begins after the stop was asked (the poll's run flag
// cleared) are counted. Waits begun on the UI thread are counted too.
class WaitWatch : public HookedBackend {
public:
    explicit WaitWatch(HidBackend& inner) : HookedBackend(inner), ui_(std::this_thread::get_id()) {}

    // The poll whose stop counts; set before any thread runs.
    void Follow(const DonglePoll& poll) { poll_ = &poll; }

    void Arm()
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
    }

    // Waits until another thread waits for a report (a guard against a hang, not a timing check).
    bool AwaitProbe()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return held_; });
    }

    // The click starts: the held thread goes on.
    void Click()
    {
        std::lock_guard lock(mutex_);
        clicked_ = true;
        changed_.notify_all();
    }

    int WaitsAfterStop()
    {
        std::lock_guard lock(mutex_);
        return waitsAfterStop_;
    }

    int UiThreadWaits()
    {
        std::lock_guard lock(mutex_);
        return uiWaits_;
    }

    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (timeoutMs != 0) Watch();  // a drain waits for nothing
        return HookedBackend::Read(handle, data, length, timeoutMs);
    }

private:
    void Watch()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock lock(mutex_);
        if (self == ui_) {
            ++uiWaits_;
        } else if (armed_ && !held_) {
            held_ = true;
            probe_ = self;
            changed_.notify_all();
            changed_.wait(lock, [&] { return clicked_; });
        } else if (held_ && self == probe_ && clicked_ && poll_ != nullptr && !poll_->Running()) {
            ++waitsAfterStop_;
        }
    }

    const std::thread::id ui_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false, held_ = false, clicked_ = false;
    std::thread::id probe_;
    int waitsAfterStop_ = 0;
    int uiWaits_ = 0;
    const DonglePoll* poll_ = nullptr;
};

}  // namespace

class PollStartStop : public UpdateRig {
protected:
    // As Start, with the dialog on a WaitWatch.
    void StartWatched(Scenario scenario)
    {
        ui.SetSleepScale(scenario.timeScale);
        emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
        hooked = std::make_unique<HookedBackend>(*emulator);
        watch = std::make_unique<WaitWatch>(*hooked);
        logic = std::make_unique<CUpdateDlg>(ui, *watch);
        watch->Follow(logic->Poll());
        logic->OnInitDialog();
    }

    // The user's click on the wireless radio, handled on the worker thread at
    // the moment the worker enables that radio again at the update's end.
    void ClickWirelessAsTheUpdateEnds(bool updateFlagCleared)
    {
        Scenario scenario = FastScenario();
        scenario.keyboard.onCable = false;
        Start(scenario);
        SelectWireless();
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        std::atomic<bool> clicked{false};
        ui.OnEnable([&](ControlHandle control, int enable) {
            if (control != IDC_WIRELESS || enable == 0 || clicked.exchange(true)) return;
            if (updateFlagCleared) logic->Life().Apply(DialogEvent::UpdateEnded);  // as if the worker were one step further on
            SelectWireless();
        });
        Update(file.Path());
        ui.OnEnable(nullptr);
        ASSERT_TRUE(clicked.load());
        EXPECT_EQ(ui.BoxTexts().back(), Success);
        EXPECT_LE(ui.MaxRunningThreads(), 2) << "the worker and more than one poll thread at once";
        ASSERT_TRUE(logic->Poll().HasThread());
        emulator->SetLinked(false);
        EXPECT_TRUE(Eventually([&] { return !ui.Enabled(IDC_UPDATE); })) << "no poll follows the link";
        ui.CheckRadio(IDC_WIRED);
        logic->OnWiredRoute();
        EXPECT_FALSE(logic->Poll().HasThread());
        EXPECT_TRUE(Eventually([&] { return ui.RunningThreads() == 0; })) << "a poll thread outlived the stop";
        EXPECT_EQ(ui.UnreleasedThreads(), 1u) << "a thread handle besides the worker's was lost";
    }

    std::unique_ptr<WaitWatch> watch;
};

TEST_F(PollStartStop, AWirelessClickAsTheControlsComeBackLeavesOnePollAndNoLostHandle)
{
    // The update flag is still set: the click's poll ends at once, and the
    // worker's start must not overwrite its handle.
    ClickWirelessAsTheUpdateEnds(false);
}

TEST_F(PollStartStop, AWirelessClickBeforeTheWorkerStartsThePollLeavesOnePoll)
{
    // The flag is already cleared: the click's poll runs, and the worker's
    // start must not add a second one.
    ClickWirelessAsTheUpdateEnds(true);
}

// A click on the wired radio while the dongle, present but silent, is being
// probed: the probe gives way at once, changes nothing, and nothing of it
// lands after the click.
TEST_F(PollStartStop, AStopDuringASilentDonglesProbeEndsItWithoutAnotherWait)
{
    struct Case {
        const char* name;
        bool atUpdateEnd;  // the probe at a wireless update's end, else the poll's own
        std::vector<std::string> clickEvents;
    };
    const std::vector<Case> cases = {
        // The keyboard on its cable enables the button in the wired route.
        {"the poll's probe", false, {"check 1012", "text 1008", "enable 1007 1"}},
        // No keyboard on the cable, the dongle is: disabled, then enabled.
        {"the probe at an update's end", true, {"check 1012", "text 1008", "enable 1007 0", "enable 1007 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        Scenario scenario = FastScenario();
        scenario.timeScale = 0.05;  // a 1000 ms read lasts 50 ms: time enough for the click
        scenario.keyboard.onCable = !c.atUpdateEnd;
        StartWatched(scenario);
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        if (c.atUpdateEnd) {
            SelectWireless();
            ui.OnBox([&](const ScriptedServices::Box& box) {
                if (box.text != Success) return;
                emulator->SetSilent(EmulatedProduct::Dongle, true);
                watch->Arm();
            });
            ui.AnswerFileDialog(file.Path());
            ui.AnswerBoxes({IDOK});
            logic->StartUpdate();
        } else {
            emulator->SetSilent(EmulatedProduct::Dongle, true);
            watch->Arm();
            SelectWireless();
        }
        ASSERT_TRUE(watch->AwaitProbe());
        const std::size_t before = ui.Events().size();
        watch->Click();
        ui.CheckRadio(IDC_WIRED);
        logic->OnWiredRoute();
        const auto events = ui.Events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(before), events.end()), c.clickEvents);
        EXPECT_LE(watch->WaitsAfterStop(), 1) << "the probe went on waiting for replies after the stop";
        WaitForWorker();
        ui.JoinAll();
        EXPECT_EQ(ui.Events(), events) << "a change came after the stop had returned";
        ui.OnBox(nullptr);
    }
}

TEST_F(PollStartStop, AWirelessClickNeverWaitsForTheDongleOnTheUiThread)
{
    Scenario scenario = FastScenario();
    StartWatched(scenario);
    emulator->SetSilent(EmulatedProduct::Dongle, true);
    SelectWireless();
    EXPECT_EQ(watch->UiThreadWaits(), 0);
    // The click's probe still happens, on the poll thread: silent counts as unlinked.
    EXPECT_TRUE(Eventually([&] { return !ui.Enabled(IDC_UPDATE); }));
    EXPECT_EQ(watch->UiThreadWaits(), 0);
}

// A probe that nobody stops looks as it always did on the wire: five link
// queries, each followed by a whole 1000 ms wait for its reply.
TEST_F(PollStartStop, AnUnstoppedProbeOfASilentDongleSendsFiveQueriesAWholeWaitApart)
{
    StartWatched(FastScenario());
    emulator->SetSilent(EmulatedProduct::Dongle, true);
    std::mutex mutex;
    std::optional<std::vector<WireRecord>> probe;  // what the dongle got until the answer showed
    ui.OnEnable([&](ControlHandle control, int enable) {
        std::lock_guard lock(mutex);
        if (control == IDC_UPDATE && enable == 0 && !probe) probe = emulator->Transcript();
    });
    SelectWireless();
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(mutex);
        return probe.has_value();
    }));
    ui.OnEnable(nullptr);
    const Report link = KeyboardLinkRequest();
    std::vector<double> sent;
    std::lock_guard lock(mutex);
    for (const WireRecord& record : *probe) {
        ASSERT_TRUE(record.toDevice) << "a silent dongle answered";
        EXPECT_EQ(record.device, EmulatedProduct::Dongle);
        EXPECT_TRUE(std::equal(link.begin(), link.end(), record.bytes.begin()));
        sent.push_back(record.timeMs);
    }
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(QueryAttempts));
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_GE(sent[i] - sent[i - 1], 1000.0) << "attempt " << i;
}
