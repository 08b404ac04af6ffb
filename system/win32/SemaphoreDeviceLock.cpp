// Windows: a device lock is a named semaphore of one count in the namespace
// "Global\", which every session on the machine shares (creating one there
// needs no privilege). A semaphore, not a mutex: a mutex belongs to the
// thread that took it, and the dialog takes the lock on its request's thread
// and lets it go on the update's, so a mutex would be left abandoned (and so
// free for another writer) as soon as the request's thread ended. When the
// holding process ends, however it ends, its handle is closed; with no handle
// left the semaphore is gone, and the next taker makes it anew with its count.
#include <windows.h>

#include <string>

#include "system/DeviceLock.h"
#include "system/win32/WideText.h"

namespace {

class SemaphoreDeviceLock : public DeviceLock {
public:
    explicit SemaphoreDeviceLock(HANDLE semaphore) : semaphore_(semaphore) {}
    ~SemaphoreDeviceLock() override
    {
        ::ReleaseSemaphore(semaphore_, 1, nullptr);  // any thread may give the count back
        ::CloseHandle(semaphore_);
    }
    SemaphoreDeviceLock(const SemaphoreDeviceLock&) = delete;
    SemaphoreDeviceLock& operator=(const SemaphoreDeviceLock&) = delete;

private:
    HANDLE semaphore_;
};

}  // namespace

DeviceLockResult TakeDeviceLock(const std::string& deviceKey, std::unique_ptr<DeviceLock>& lock)
{
    const std::wstring name = L"Global\\" + WideFromUtf8(DeviceLockName(deviceKey));
    // Another user's update made it and its access list keeps us out: it is held.
    const HANDLE semaphore = ::CreateSemaphoreW(nullptr, 1, 1, name.c_str());
    if (semaphore == nullptr) return DeviceLockResult::Held;
    // The count is taken at most once, by whichever lock object, in whichever
    // process, comes first; a second one in this process is refused as well.
    if (::WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) {
        ::CloseHandle(semaphore);
        return DeviceLockResult::Held;
    }
    lock = std::make_unique<SemaphoreDeviceLock>(semaphore);
    return DeviceLockResult::Taken;
}
