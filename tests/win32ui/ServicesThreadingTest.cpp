// The Win32 window services across threads: the contract every toolkit's
// services keep (the shared suite), and what only the Win32 window shows:
// the UI thread's wait for the poll thread carries out that thread's changes
// while it runs, takes no user input, and leaves no change to land after it.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <atomic>
#include <commctrl.h>

#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "tests/win32ui/DialogHost.h"
#include "tests/win32ui/Win32ServicesRig.h"

INSTANTIATE_SERVICES_CONTRACT(Win32, &MakeWin32ServicesRig);

namespace {

class ServicesThreadingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.Window(), nullptr) << "template 102 from corvane-update.exe"; }

    int ProgressPos() { return static_cast<int>(::SendMessageW(host.Item(IDC_PROGRESS), PBM_GETPOS, 0, 0)); }

    DialogHost host;
};

// A poll thread that needs each of its changes carried out before it goes
// on (it reads the screen itself, which a Win32 thread may), and posts one
// last change just before it ends. Meanwhile a click waits in the dialog's
// queue.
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

}  // namespace
