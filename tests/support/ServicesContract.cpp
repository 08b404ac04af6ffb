#include "tests/support/ServicesContract.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Spins without processing any UI event until `done` or a guard of many
// seconds; a call that waited for the UI thread would never get there.
bool SpinWithoutPumping(const std::atomic<bool>& done)
{
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
    return done.load();
}

}  // namespace

// The dialog logic changes controls and reads the radios while holding a
// lock the UI thread may be waiting for: none of that may wait for the UI
// thread. The changes land on the UI thread, in the order they were made.
TEST_P(ServicesThreadingContract, ControlChangesFromAnotherThreadNeverWaitForTheUiThread)
{
    // On the UI thread a change is made at once.
    Ui().SetControlText(IDC_STEPS, "before");
    Ui().EnableControl(IDC_UPDATE, 1);
    Ui().SetProgressRange(IDC_PROGRESS, 0, 100);
    Ui().SetProgressPos(IDC_PROGRESS, 0);
    Ui().CheckRadio(IDC_WIRED);
    ASSERT_EQ(rig->Text(IDC_STEPS), "before");
    ASSERT_TRUE(rig->Checked(IDC_WIRED));
    ASSERT_TRUE(rig->Visible(IDC_PROGRESS));

    std::atomic<bool> done{false};
    int wiredSeen = -1;
    int wirelessSeen = -1;
    const ThreadHandle worker = Ui().StartThread([&] {
        Ui().SetControlText(IDC_STEPS, "first");
        Ui().SetControlText(IDC_STEPS, "从工作线程");
        Ui().EnableControl(IDC_UPDATE, 0);
        Ui().SetProgressPos(IDC_PROGRESS, 42);
        Ui().HideControl(IDC_PROGRESS);
        Ui().CheckRadio(IDC_WIRELESS);
        wiredSeen = Ui().RadioState(IDC_WIRED);
        wirelessSeen = Ui().RadioState(IDC_WIRELESS);
        done = true;
    });
    ASSERT_NE(worker, kNoThread);

    ASSERT_TRUE(SpinWithoutPumping(done)) << "a control change or a radio read waited for the UI thread";
    EXPECT_NE(wiredSeen, 0) << "the radios as shown, not as queued";
    EXPECT_EQ(wirelessSeen, 0) << "the radios as shown, not as queued";
    // Controls change on the UI thread only.
    EXPECT_EQ(rig->Text(IDC_STEPS), "before");
    EXPECT_TRUE(rig->Enabled(IDC_UPDATE));
    EXPECT_EQ(rig->ProgressPos(IDC_PROGRESS), 0);
    EXPECT_TRUE(rig->Visible(IDC_PROGRESS));

    Ui().WaitForThread(worker);
    Ui().ReleaseThread(worker);
    EXPECT_EQ(rig->Text(IDC_STEPS), "从工作线程");
    EXPECT_FALSE(rig->Enabled(IDC_UPDATE));
    EXPECT_EQ(rig->ProgressPos(IDC_PROGRESS), 42);
    EXPECT_FALSE(rig->Visible(IDC_PROGRESS));
    EXPECT_TRUE(rig->Checked(IDC_WIRELESS));
    EXPECT_FALSE(rig->Checked(IDC_WIRED));
    EXPECT_NE(Ui().RadioState(IDC_WIRELESS), 0);
    EXPECT_EQ(Ui().RadioState(IDC_WIRED), 0);
}

// The UI thread's wait for a thread returns with everything that thread
// queued shown, whether the thread was still running when the wait began or
// had already queued its last change; nothing of it lands later (a late
// change would undo what the UI thread does right after the wait).
TEST_P(ServicesThreadingContract, WaitForThreadCarriesOutEveryQueuedChangeAndNoneLandsAfter)
{
    for (const bool stillRunning : {true, false}) {
        SCOPED_TRACE(stillRunning ? "thread running when the wait begins" : "thread ended before the wait");
        Ui().SetProgressRange(IDC_PROGRESS, 0, 100);
        Ui().SetProgressPos(IDC_PROGRESS, 0);
        Ui().EnableControl(IDC_UPDATE, 1);
        Ui().SetControlText(IDC_STEPS, "before");
        std::atomic<bool> go{!stillRunning};
        std::atomic<bool> queuedAll{false};
        const ThreadHandle worker = Ui().StartThread([&] {
            while (!go) std::this_thread::yield();
            for (int position = 1; position <= 50; ++position) Ui().SetProgressPos(IDC_PROGRESS, position);
            Ui().EnableControl(IDC_UPDATE, 0);
            Ui().SetControlText(IDC_STEPS, "last change");
            queuedAll = true;
        });
        ASSERT_NE(worker, kNoThread);
        if (stillRunning) {
            go = true;  // the thread starts its changes as the wait begins
        } else {
            // Waited for elsewhere: the thread has ended, its changes wait
            // on the UI thread.
            std::thread elsewhere([&] { Ui().WaitForThread(worker); });
            elsewhere.join();
            ASSERT_TRUE(queuedAll.load());
            EXPECT_EQ(rig->Text(IDC_STEPS), "before") << "changes landed off the UI thread";
        }

        Ui().WaitForThread(worker);
        Ui().ReleaseThread(worker);
        EXPECT_EQ(rig->ProgressPos(IDC_PROGRESS), 50);
        EXPECT_FALSE(rig->Enabled(IDC_UPDATE));
        EXPECT_EQ(rig->Text(IDC_STEPS), "last change");

        // What the UI thread does right after the wait stays.
        Ui().SetControlText(IDC_STEPS, "after the wait");
        Ui().EnableControl(IDC_UPDATE, 1);
        rig->PumpPending();
        EXPECT_EQ(rig->Text(IDC_STEPS), "after the wait");
        EXPECT_TRUE(rig->Enabled(IDC_UPDATE));
        EXPECT_EQ(rig->ProgressPos(IDC_PROGRESS), 50);
    }
}

// A worker asks the user; it goes on only once the box is answered, with
// the answer given. The box is the dialog's.
TEST_P(ServicesThreadingContract, WorkersMessageBoxBlocksItUntilTheUserAnswers)
{
    using Answer = ServicesRig::Answer;
    const std::string title = "Corvane Keyboard Update v1.00";
    struct Case {
        const char* name;
        MsgButtons buttons;
        std::optional<std::string> caption;
        Answer user;
        int answer;
    };
    const Case cases[] = {
        {"Ok answered", MsgButtons::Ok, std::nullopt, Answer::Ok, IDOK},
        {"Ok closed", MsgButtons::Ok, std::nullopt, Answer::CloseBox, IDCANCEL},
        {"confirm, OK", MsgButtons::OkCancel, title, Answer::Ok, IDOK},
        {"confirm, Cancel", MsgButtons::OkCancel, title, Answer::Cancel, IDCANCEL},
        {"confirm, closed", MsgButtons::OkCancel, title, Answer::CloseBox, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> returned{false};
        std::atomic<int> answer{-1};
        const ThreadHandle worker = Ui().StartThread([&] {
            const MessageKind kind = c.buttons == MsgButtons::OkCancel ? MessageKind::Question : MessageKind::Information;
            answer = Ui().MessageBox(rig->BoxOwner(), "固件版本: 1.05\n", c.caption, c.buttons, kind);
            returned = true;
        });
        ASSERT_NE(worker, kNoThread);
        rig->AnswerNextBox(c.user, [&] { return returned.load(); });
        EXPECT_TRUE(rig->PumpUntil([&] { return returned.load(); })) << "the box was never answered";
        Ui().WaitForThread(worker);
        Ui().ReleaseThread(worker);

        const ServicesRig::SeenBox seen = rig->BoxSeen();
        ASSERT_TRUE(seen.shown) << "no box";
        EXPECT_FALSE(seen.workerWentOn) << "the worker went on before the user answered";
        EXPECT_EQ(answer.load(), c.answer);
        EXPECT_TRUE(seen.ownedByDialog);
        EXPECT_EQ(seen.caption, c.caption ? *c.caption : rig->ProgramName());
        EXPECT_EQ(seen.text, "固件版本: 1.05\n");
        EXPECT_EQ(seen.hasCancel, c.buttons == MsgButtons::OkCancel);
    }
}

// The UI thread waits for a thread that asks the user: a wait that carried
// out nothing would never end (the thread waits for the box, the box for
// the UI thread).
TEST_P(ServicesThreadingContract, WaitForThreadShowsABoxTheAwaitedThreadAsksFor)
{
    std::atomic<bool> returned{false};
    std::atomic<int> answer{-1};
    const ThreadHandle worker = Ui().StartThread([&] {
        answer = Ui().MessageBox(rig->BoxOwner(), "wait", std::nullopt, MsgButtons::OkCancel, MessageKind::Question);
        returned = true;
    });
    ASSERT_NE(worker, kNoThread);
    rig->AnswerNextBox(ServicesRig::Answer::Cancel, [&] { return returned.load(); });

    Ui().WaitForThread(worker);
    Ui().ReleaseThread(worker);
    const ServicesRig::SeenBox seen = rig->BoxSeen();
    EXPECT_TRUE(seen.shown);
    EXPECT_FALSE(seen.workerWentOn);
    EXPECT_EQ(seen.text, "wait");
    EXPECT_EQ(answer.load(), IDCANCEL);
}

// Posted work runs on the UI thread, in the order posted, after what is
// queued there already: never inside the call, nor inside a WaitForThread,
// from the UI thread and from a worker alike.
TEST_P(ServicesThreadingContract, PostedWorkRunsLaterOnTheUiThreadInOrder)
{
    const std::thread::id uiThread = std::this_thread::get_id();
    std::vector<std::string> ran;  // touched on the UI thread only
    bool offTheUiThread = false;
    auto note = [&](std::string what) {
        return [&, what] {
            if (std::this_thread::get_id() != uiThread) offTheUiThread = true;
            else ran.push_back(what);
        };
    };

    Ui().PostToUiThread(note("from the UI thread"));
    EXPECT_TRUE(ran.empty()) << "posted work ran inside the call";

    std::atomic<bool> posted{false};
    const ThreadHandle worker = Ui().StartThread([&] {
        Ui().PostToUiThread(note("from a worker, first"));
        Ui().PostToUiThread(note("from a worker, second"));
        posted = true;
    });
    ASSERT_NE(worker, kNoThread);
    ASSERT_TRUE(SpinWithoutPumping(posted)) << "posting waited for the UI thread";
    Ui().WaitForThread(worker);
    Ui().ReleaseThread(worker);
    EXPECT_TRUE(ran.empty()) << "posted work ran inside the call or inside the wait";
    EXPECT_FALSE(offTheUiThread) << "posted work ran on the thread that posted it";

    EXPECT_TRUE(rig->PumpUntil([&] { return ran.size() >= 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"from the UI thread", "from a worker, first", "from a worker, second"}));
    EXPECT_FALSE(offTheUiThread);
}

// A released thread goes on to its end; a thread may be waited for from
// another thread than the UI one.
TEST_P(ServicesThreadingContract, ReleaseLetsTheThreadGoOnAndAnyThreadMayWait)
{
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
    const ThreadHandle first = Ui().StartThread([&] {
        while (!go) std::this_thread::yield();
        ended = true;
    });
    ASSERT_NE(first, kNoThread);
    Ui().ReleaseThread(first);  // while it runs

    std::atomic<bool> secondRan{false};
    const ThreadHandle second = Ui().StartThread([&] {
        go = true;
        secondRan = true;
    });
    ASSERT_NE(second, kNoThread);
    std::thread other([&] { Ui().WaitForThread(second); });
    other.join();
    EXPECT_TRUE(secondRan.load()) << "the wait from another thread returned before the thread ended";
    Ui().ReleaseThread(second);
    EXPECT_TRUE(SpinWithoutPumping(ended)) << "the released thread did not go on";
}
