#pragma once
// Windows only.
#include <windows.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "system/SleepInhibitor.h"

// Holds off system sleep with SetThreadExecutionState. Windows keeps that
// state per thread, and the update takes the lock on the UI thread and lets
// go of it on the worker; so a thread of its own sets the state, holds it
// and clears it again, whichever threads call Acquire and Release.
class ExecutionStateInhibitor : public SleepInhibitor {
public:
    using SetStateCall = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);

    // `setState` stands in for SetThreadExecutionState in tests.
    explicit ExecutionStateInhibitor(SetStateCall setState = ::SetThreadExecutionState) : setState_(setState) {}
    ~ExecutionStateInhibitor() override { Release(); }
    ExecutionStateInhibitor(const ExecutionStateInhibitor&) = delete;
    ExecutionStateInhibitor& operator=(const ExecutionStateInhibitor&) = delete;

    // Asks for the system to stay awake; false when Windows refused (the
    // update then goes on without it). Taking it twice holds it once.
    bool Acquire() override;

    // Clears the request; harmless when not held.
    void Release() override;

private:
    void Hold(std::promise<bool> taken);

    const SetStateCall setState_;
    std::mutex mutex_;  // Acquire and Release may come from different threads
    std::thread holder_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool released_ = false;
    bool held_ = false;
};
