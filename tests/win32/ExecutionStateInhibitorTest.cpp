// Holding off sleep on Windows: the state is set and cleared on one thread,
// whichever threads take and release the lock.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "system/win32/ExecutionStateInhibitor.h"

namespace {

// Checks when the inhibitor sets and clears the execution state by handing it RecordState in place
// of the system's call. RecordState notes the calling thread and the flags of each request in
// calls and gives back answer, so a test can play a grant or a refusal. Both are globals, reset by
// SetUp before each test. The last test passes no function and asks only that the request is
// granted.
struct StateCall {
    std::thread::id thread;
    EXECUTION_STATE flags;
};

// Needed because RecordState may run on another thread than the test's.
std::mutex callsMutex;
std::vector<StateCall> calls;
// The system's call returns the previous state, or 0 when it fails, so a nonzero value plays a
// grant.
EXECUTION_STATE answer = ES_CONTINUOUS;

EXECUTION_STATE WINAPI RecordState(EXECUTION_STATE flags)
{
    std::lock_guard lock(callsMutex);
    calls.push_back({std::this_thread::get_id(), flags});
    return answer;
}

class ExecutionState : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        answer = ES_CONTINUOUS;
    }
};

TEST_F(ExecutionState, TakenOnOneThreadAndReleasedOnAnotherIsClearedWhereItWasSet)
{
    ExecutionStateInhibitor inhibitor(RecordState);
    EXPECT_TRUE(inhibitor.Acquire());  // the UI thread, as the update request does
    EXPECT_TRUE(inhibitor.Acquire());  // twice holds once
    std::thread worker([&] { inhibitor.Release(); });
    worker.join();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].flags, static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
    EXPECT_EQ(calls[1].flags, static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
    // Windows keeps a continuous state per thread, so a clear from the releasing worker would
    // leave the first request in force.
    EXPECT_EQ(calls[0].thread, calls[1].thread);
    inhibitor.Release();  // harmless when not held
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ExecutionState, ARefusalIsReportedAndNothingIsCleared)
{
    answer = 0;
    {
        ExecutionStateInhibitor inhibitor(RecordState);
        EXPECT_FALSE(inhibitor.Acquire());
    }
    // The one record is the refused request; the destructor added no clear.
    ASSERT_EQ(calls.size(), 1u);
}

TEST_F(ExecutionState, DroppingAHeldLockClearsIt)
{
    {
        ExecutionStateInhibitor inhibitor(RecordState);
        EXPECT_TRUE(inhibitor.Acquire());
    }
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].flags, static_cast<EXECUTION_STATE>(ES_CONTINUOUS));
}

TEST_F(ExecutionState, WindowsGrantsIt)
{
    ExecutionStateInhibitor inhibitor;
    EXPECT_TRUE(inhibitor.Acquire());
    inhibitor.Release();
}

}  // namespace
