// The Win32 window services across threads: a worker's control changes are
// posted (the worker never waits for the UI thread), a worker's message box
// blocks it until answered, and the UI thread's wait for the poll thread
// carries out that thread's changes, takes no user input, and leaves no
// change to land after it.
#include <gtest/gtest.h>

#include "ui/win32/WindowsHeaders.h"

#include <atomic>
#include <commctrl.h>
#include <optional>
#include <thread>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "system/win32/WideText.h"
#include "tests/win32ui/DialogHost.h"

namespace {

class ServicesThreadingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.Window(), nullptr) << "template 102 from corvane-update.exe"; }

    int ProgressPos() { return static_cast<int>(::SendMessageW(host.Item(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }

    DialogHost host;
};

TEST_F(ServicesThreadingTest, WorkerChangesArePostedAndCarriedOutInOrderByTheUiThread)
{
    WindowServices& ui = host.Services();
    ui.SetProgressRange(IDC_PROGRESS, 0, 100);
    // The UI thread does not pump while the worker runs: a change that
    // waited for it would hang the worker, and the join below with it.
    std::thread worker([&] {
        ui.SetControlText(IDC_STEPS, "first");
        ui.SetControlText(IDC_STEPS, "从工作线程");
        ui.EnableControl(IDC_UPDATE, 0);
        ui.SetProgressPos(IDC_PROGRESS, 42);
        ui.HideControl(IDC_RESULT);
    });
    worker.join();
    EXPECT_TRUE(::IsWindowVisible(host.Item(IDC_RESULT)));
    EXPECT_EQ(TextOf(host.Item(IDC_STEPS)), "静态");  // still the template's
    EXPECT_TRUE(::IsWindowEnabled(host.Item(IDC_UPDATE)));
    EXPECT_EQ(ProgressPos(), 0);

    host.PumpMessages();
    EXPECT_EQ(TextOf(host.Item(IDC_STEPS)), "从工作线程");
    EXPECT_FALSE(::IsWindowEnabled(host.Item(IDC_UPDATE)));
    EXPECT_EQ(ProgressPos(), 42);
    EXPECT_FALSE(::IsWindowVisible(host.Item(IDC_RESULT)));
}

TEST_F(ServicesThreadingTest, RadioStateIsReadFromAnyThreadWithoutTheUiThread)
{
    WindowServices& ui = host.Services();
    ui.CheckRadio(IDC_WIRELESS);  // on the UI thread: at once
    int wired = -1;
    int wireless = -1;
    std::thread reader([&] {
        wired = ui.RadioState(IDC_WIRED);
        wireless = ui.RadioState(IDC_WIRELESS);
    });
    reader.join();
    EXPECT_EQ(wired, 0);
    EXPECT_NE(wireless, 0);
    EXPECT_EQ(::SendMessageW(host.Item(IDC_WIRELESS), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// The boxes are the UI thread's; the test's "user" watches from a thread
// of its own, reads the box and presses one of its buttons.
struct BoxSeen {
    HWND box = nullptr;
    HWND owner = nullptr;
    std::string caption;
    std::string text;
};

HWND FindBoxOwnedBy(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{owner};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetWindow(window, GW_OWNER) != s->owner || !::IsWindowVisible(window)) return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::string TextOfOtherThread(HWND window)
{
    wchar_t text[512] = {};
    ::SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return Utf8FromWide(text);
}

// Waits for the box, reads it, then presses `button` (IDOK or IDCANCEL).
BoxSeen AnswerBox(HWND owner, int button, const std::atomic<bool>& workerReturned, bool& returnedEarly)
{
    BoxSeen seen;
    for (int tries = 0; tries < 1000 && seen.box == nullptr; ++tries) {
        seen.box = FindBoxOwnedBy(owner);
        if (seen.box == nullptr) ::Sleep(10);
    }
    if (seen.box == nullptr) return seen;
    ::Sleep(200);  // time for a worker that does not wait for the answer to return
    returnedEarly = workerReturned.load();
    seen.owner = ::GetWindow(seen.box, GW_OWNER);
    seen.caption = TextOfOtherThread(seen.box);
    seen.text = TextOfOtherThread(::GetDlgItem(seen.box, 0xFFFF));
    ::PostMessageW(::GetDlgItem(seen.box, button), BM_CLICK, 0, 0);
    return seen;
}

TEST_F(ServicesThreadingTest, WorkersMessageBoxIsOwnedByTheDialogAndBlocksItUntilAnswered)
{
    struct Case {
        MsgButtons buttons;
        std::optional<std::string> caption;
        int pressed;
        const char* expectedCaption;
    };
    const Case cases[] = {
        {MsgButtons::OkCancel, std::string("Corvane Keyboard Update v1.00"), IDCANCEL, "Corvane Keyboard Update v1.00"},
        {MsgButtons::OkCancel, std::string("Corvane Keyboard Update v1.00"), IDOK, "Corvane Keyboard Update v1.00"},
        {MsgButtons::Ok, std::nullopt, IDOK, "win32ui_tests"},  // no caption: the program's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedCaption + std::string(c.pressed == IDOK ? " OK" : " Cancel"));
        std::atomic<bool> returned{false};
        std::atomic<int> answer{0};
        std::thread worker([&] {
            answer = host.Services().MessageBox(nullptr, "固件版本: 1.05\n", c.caption, c.buttons);
            returned = true;
        });
        bool returnedEarly = true;
        BoxSeen seen;
        std::thread user([&] { seen = AnswerBox(host.Window(), c.pressed, returned, returnedEarly); });
        EXPECT_TRUE(host.PumpUntil([&] { return returned.load(); }));
        user.join();
        worker.join();
        ASSERT_NE(seen.box, nullptr) << "no box owned by the dialog";
        EXPECT_FALSE(returnedEarly) << "the worker went on before the box was answered";
        EXPECT_EQ(seen.owner, host.Window());
        EXPECT_EQ(seen.caption, c.expectedCaption);
        EXPECT_EQ(seen.text, "固件版本: 1.05\n");
        EXPECT_EQ(answer.load(), c.pressed);
    }
}

// A poll thread that needs each of its changes carried out before it goes
// on, and posts one last change just before it ends. Meanwhile a click
// waits in the dialog's queue.
TEST_F(ServicesThreadingTest, WaitForPollThreadCarriesOutItsChangesTakesNoInputAndLeavesNoLateChange)
{
    WindowServices& ui = host.Services();
    ui.SetProgressRange(IDC_PROGRESS, 0, 100);
    const HWND button = host.Item(IDC_UPDATE);
    ::PostMessageW(host.Window(), WM_COMMAND, MAKEWPARAM(IDC_WIRED, BN_CLICKED),
                   reinterpret_cast<LPARAM>(host.Item(IDC_WIRED)));
    std::atomic<int> unseen{0};
    const ThreadHandle poll = ui.StartThread([&] {
        for (int round = 1; round <= 10; ++round) {
            ui.EnableControl(IDC_UPDATE, round % 2);
            ui.SetProgressPos(IDC_PROGRESS, round * 10);
            int waited = 0;
            while ((::IsWindowEnabled(button) != 0) != (round % 2 == 1) && waited++ < 500) ::Sleep(10);
            if (waited > 500) ++unseen;
        }
        ui.SetControlText(IDC_STEPS, "last change");
    });
    ASSERT_NE(poll, kNoThread);

    ui.WaitForThread(poll);
    ui.ReleaseThread(poll);

    EXPECT_EQ(unseen.load(), 0) << "changes waited for the wait's end";
    EXPECT_EQ(TextOf(host.Item(IDC_STEPS)), "last change");
    EXPECT_FALSE(::IsWindowEnabled(button));
    EXPECT_EQ(ProgressPos(), 100);
    EXPECT_EQ(host.ClicksHandled(), 0) << "user input was taken during the wait";

    ::SetWindowTextW(host.Item(IDC_STEPS), L"after the wait");
    host.PumpMessages();  // the click now, and no change of the poll thread
    EXPECT_EQ(host.ClicksHandled(), 1);
    EXPECT_EQ(TextOf(host.Item(IDC_STEPS)), "after the wait");
    EXPECT_FALSE(::IsWindowEnabled(button));
    EXPECT_EQ(ProgressPos(), 100);
}

// The poll thread may end on its own (an update began) before the wait:
// what it posted just before must land before the wait returns.
TEST_F(ServicesThreadingTest, WaitForAThreadThatHasAlreadyEndedStillCarriesOutItsLastChanges)
{
    WindowServices& ui = host.Services();
    const ThreadHandle poll = ui.StartThread([&] {
        ui.EnableControl(IDC_UPDATE, 0);
        ui.SetControlText(IDC_STEPS, "posted just before the end");
    });
    ASSERT_NE(poll, kNoThread);
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(poll)), INFINITE);

    ui.WaitForThread(poll);
    ui.ReleaseThread(poll);
    EXPECT_EQ(TextOf(host.Item(IDC_STEPS)), "posted just before the end");
    EXPECT_FALSE(::IsWindowEnabled(host.Item(IDC_UPDATE)));
}

TEST_F(ServicesThreadingTest, WaitFromAnotherThreadAndReleaseLeaveTheThreadRunning)
{
    WindowServices& ui = host.Services();
    std::atomic<bool> go{false};
    std::atomic<bool> ended{false};
    const ThreadHandle first = ui.StartThread([&] {
        while (!go) ::Sleep(1);
        ended = true;
    });
    ui.ReleaseThread(first);  // released while running: it goes on
    const ThreadHandle waiter = ui.StartThread([&] { go = true; });
    std::thread other([&] { ui.WaitForThread(waiter); });
    other.join();
    ui.ReleaseThread(waiter);
    for (int i = 0; i < 500 && !ended; ++i) ::Sleep(10);
    EXPECT_TRUE(ended.load());
}

}  // namespace
