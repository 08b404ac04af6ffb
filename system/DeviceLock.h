#pragma once
// One writer per device at a time, across processes: an update holds the
// device's lock from before its first write until it has ended.
#include <memory>
#include <string>

// A held device lock; letting go of the object releases it.
class DeviceLock {
public:
    virtual ~DeviceLock() = default;
};

enum class DeviceLockResult {
    Taken,  // `lock` holds it
    Held,   // another process (or another lock object) holds it now
};

// Takes the lock named by `deviceKey` (any text: the device's address,
// qualified by what makes it unique on this machine) without waiting.
// Linux: flock(LOCK_EX | LOCK_NB) on a file of its own in /run/lock (else
// $XDG_RUNTIME_DIR, else /tmp), opened without following links; Windows: a
// named semaphore of one count in the Global\ namespace (released from any
// thread, unlike a mutex), so that another session's update
// counts too. A lock the system cannot make at all is taken as Held: no
// write goes ahead unguarded.
DeviceLockResult TakeDeviceLock(const std::string& deviceKey, std::unique_ptr<DeviceLock>& lock);

// The name the lock takes on the system: "corvane-fw-" and the key's
// letters, digits, '-', '.' and '_' (others as '_'), then a hash of the
// whole key, so that two keys never share a lock.
std::string DeviceLockName(const std::string& deviceKey);
