// Windows: a device lock is a named mutex in the Global\ namespace, which
// every session on the machine shares (creating a mutex there needs no
// privilege). The process that holds it owns it; the system lets it go
// when that process ends, however it ends.
#include <windows.h>

#include <mutex>
#include <set>
#include <utility>
#include <string>

#include "system/DeviceLock.h"
#include "system/win32/WideText.h"

namespace {

// A mutex is a thread's and may be taken again by its owner: the names this
// process holds are kept here, so that a second lock object counts as held.
std::mutex heldLock;
std::set<std::wstring>& HeldNames()
{
    static std::set<std::wstring> names;
    return names;
}

class MutexDeviceLock : public DeviceLock {
public:
    MutexDeviceLock(HANDLE mutex, std::wstring name) : mutex_(mutex), name_(std::move(name)) {}
    ~MutexDeviceLock() override
    {
        ::ReleaseMutex(mutex_);
        ::CloseHandle(mutex_);
        std::lock_guard guard(heldLock);
        HeldNames().erase(name_);
    }
    MutexDeviceLock(const MutexDeviceLock&) = delete;
    MutexDeviceLock& operator=(const MutexDeviceLock&) = delete;

private:
    HANDLE mutex_;
    std::wstring name_;
};

}  // namespace

DeviceLockResult TakeDeviceLock(const std::string& deviceKey, std::unique_ptr<DeviceLock>& lock)
{
    const std::wstring name = L"Global\\" + WideFromUtf8(DeviceLockName(deviceKey));
    std::lock_guard guard(heldLock);
    if (HeldNames().count(name) != 0) return DeviceLockResult::Held;
    // Another user's update made it and its access list keeps us out: it is held.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr) return DeviceLockResult::Held;
    const DWORD waited = ::WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return DeviceLockResult::Held;
    }
    HeldNames().insert(name);
    lock = std::make_unique<MutexDeviceLock>(mutex, name);
    return DeviceLockResult::Taken;
}
