// The device lock across threads and processes: the dialog takes it on its
// request's thread and lets it go on the update's.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "system/DeviceLock.h"

namespace {

constexpr const char* ChildKeyVariable = "CORVANE_LOCK_TEST_KEY";

// Runs this test program again, as another process, for the child test
// alone; its exit status: 0 when the child found the lock held.
DWORD ChildTriesTheLock(const std::string& key)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    ::SetEnvironmentVariableA(ChildKeyVariable, key.c_str());
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=DeviceLockChild.FindsTheLockHeld";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return 99;
    ::WaitForSingleObject(child.hProcess, 60000);
    DWORD status = 98;
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::SetEnvironmentVariableA(ChildKeyVariable, nullptr);
    return status;
}

}  // namespace

// Taken on a thread that has ended since, the lock still keeps another
// process out (a thread-owned lock would be left abandoned, and free), and
// once let go on another thread it can be taken again.
TEST(DeviceLock, HoldsAfterTheTakingThreadEndedAndIsLetGoFromAnother)
{
    const std::string key = "lock-test-" + std::to_string(::GetCurrentProcessId());
    std::unique_ptr<DeviceLock> lock;
    DeviceLockResult taken = DeviceLockResult::Held;
    std::thread([&] { taken = TakeDeviceLock(key, lock); }).join();
    ASSERT_EQ(taken, DeviceLockResult::Taken);
    EXPECT_EQ(ChildTriesTheLock(key), 0u) << "another process took a lock this one holds";
    std::unique_ptr<DeviceLock> second;
    EXPECT_EQ(TakeDeviceLock(key, second), DeviceLockResult::Held);  // nor a second one here
    lock.reset();
    EXPECT_EQ(TakeDeviceLock(key, second), DeviceLockResult::Taken);
}

// The other process's half: only when the test above starts it.
TEST(DeviceLockChild, FindsTheLockHeld)
{
    const char* key = std::getenv(ChildKeyVariable);
    if (key == nullptr) GTEST_SKIP() << "run by DeviceLock.HoldsAfterTheTakingThreadEndedAndIsLetGoFromAnother";
    std::unique_ptr<DeviceLock> lock;
    EXPECT_EQ(TakeDeviceLock(key, lock), DeviceLockResult::Held);
}
