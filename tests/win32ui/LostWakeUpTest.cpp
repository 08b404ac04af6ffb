// A wake-up that cannot be posted (the window's queue holds 10,000
// messages): the work it announced stays queued and the next wake-up of
// either kind runs it, in order, so a request's answer is never lost and
// the controls are never left held.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <thread>
#include <vector>

#include "tests/win32ui/DialogHost.h"
#include "app/win32/PostCall.h"

namespace {

BOOL WINAPI QueueFull(HWND, UINT, WPARAM, LPARAM)
{
    ::SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
}

// Runs `work` on a thread of its own while every post fails.
void WithQueueFull(const std::function<void()>& work)
{
    const PostCall previous = ReplacePostCall(QueueFull);
    std::thread other(work);
    other.join();
    ReplacePostCall(previous);
}

class LostWakeUp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(host.Window(), nullptr); }
    DialogHost host;
};

TEST_F(LostWakeUp, PostedWorkRunsAtTheNextControlChangesWakeUp)
{
    WindowServices& ui = host.Services();
    std::vector<int> ran;
    WithQueueFull([&] { ui.PostToUiThread([&] { ran.push_back(1); }); });
    host.PumpMessages();
    EXPECT_TRUE(ran.empty()) << "no wake-up reached the window";

    std::thread worker([&] { ui.EnableControl(IDC_UPDATE, 0); });
    worker.join();
    EXPECT_TRUE(host.PumpUntil([&] { return !ran.empty(); })) << "the answer never ran";
    EXPECT_FALSE(::IsWindowEnabled(host.Item(IDC_UPDATE)));
}

TEST_F(LostWakeUp, ControlChangesRunAtTheNextPostedWorksWakeUpBeforeIt)
{
    WindowServices& ui = host.Services();
    WithQueueFull([&] { ui.EnableControl(IDC_WIRED, 0); });
    host.PumpMessages();
    EXPECT_TRUE(::IsWindowEnabled(host.Item(IDC_WIRED)));

    bool disabledFirst = false;
    bool ran = false;
    std::thread worker([&] {
        ui.PostToUiThread([&] {
            disabledFirst = !::IsWindowEnabled(host.Item(IDC_WIRED));
            ran = true;
        });
    });
    worker.join();
    EXPECT_TRUE(host.PumpUntil([&] { return ran; }));
    EXPECT_TRUE(disabledFirst) << "the change posted first ran first";
}

}  // namespace
