// Windows' end of the session while an update writes: refused, with a
// reason Windows shows, both gone when the update lets go (the worker's
// release reaches the window through a posted message, or a lost post at
// the next question). The window is a real one on this thread; its messages
// go to the block as UpdateDialog sends them.
#include <gtest/gtest.h>

#include "app/win32/WindowsHeaders.h"

#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "DialogHost.h"
#include "system/win32/WideText.h"
#include "app/win32/ShutdownBlock.h"

namespace {

std::vector<std::string> g_calls;

BOOL WINAPI RecordCreate(HWND, LPCWSTR reason)
{
    g_calls.push_back("create " + Utf8FromWide(reason));
    return TRUE;
}

BOOL WINAPI RecordDestroy(HWND)
{
    g_calls.push_back("destroy");
    return TRUE;
}

struct CountingSleep : SleepInhibitor {
    bool Acquire() override
    {
        ++acquired;
        return true;
    }
    void Release() override { ++released; }
    int acquired = 0;
    int released = 0;
};

LRESULT CALLBACK ToBlock(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    LRESULT answer = 0;
    if (reinterpret_cast<ShutdownBlock*>(data)->Handle(message, answer)) return answer;
    return ::DefSubclassProc(window, message, wParam, lParam);
}

class EndOfSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        block.Attach(host.Window());
        ASSERT_TRUE(::SetWindowSubclass(host.Window(), ToBlock, 1, reinterpret_cast<DWORD_PTR>(&block)));
    }
    void TearDown() override { ::RemoveWindowSubclass(host.Window(), ToBlock, 1); }

    LRESULT AskToEnd() { return ::SendMessageW(host.Window(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); }

    DialogHost host;
    CountingSleep sleep;
    ShutdownBlock block{sleep, L"Updating the keyboard's firmware: do not turn off", {RecordCreate, RecordDestroy}};
};

TEST_F(EndOfSession, IsRefusedWithAReasonWhileAnUpdateWritesAndAllowedAgainAfter)
{
    EXPECT_EQ(AskToEnd(), TRUE) << "no update: the session may end";
    EXPECT_TRUE(g_calls.empty());

    EXPECT_TRUE(block.Acquire());  // the confirmation, on the window's thread
    EXPECT_EQ(sleep.acquired, 1);
    EXPECT_EQ(g_calls, std::vector<std::string>{"create Updating the keyboard's firmware: do not turn off"});
    EXPECT_EQ(AskToEnd(), FALSE);
    EXPECT_EQ(AskToEnd(), FALSE);

    std::thread worker([&] { block.Release(); });  // the update's end, on its worker
    worker.join();
    EXPECT_EQ(sleep.released, 1);
    host.PumpMessages();  // the posted release
    EXPECT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls.back(), "destroy");
    EXPECT_EQ(AskToEnd(), TRUE);
    EXPECT_EQ(g_calls.size(), 2u) << "removed once";
}

TEST_F(EndOfSession, AReleaseWhosePostWasLostIsCompletedAtTheNextQuestion)
{
    block.Acquire();
    std::thread worker([&] { block.Release(); });
    worker.join();
    MSG lost;
    while (::PeekMessageW(&lost, host.Window(), ShutdownBlock::ReleaseMessage, ShutdownBlock::ReleaseMessage,
                          PM_REMOVE)) {
    }
    EXPECT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(AskToEnd(), TRUE);
    EXPECT_EQ(g_calls.back(), "destroy");
}

TEST_F(EndOfSession, AReleaseOnTheWindowsThreadRemovesTheReasonAtOnce)
{
    block.Acquire();
    block.Release();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create Updating the keyboard's firmware: do not turn off",
                                                 "destroy"}));
    EXPECT_EQ(AskToEnd(), TRUE);
}

}  // namespace
