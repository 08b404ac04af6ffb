#include "hid/linux/HidapiBackend.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// hidapi keeps process-wide state: hid_init, hid_enumerate and hid_open_path
// free and replace one global error text without a lock of their own, so two
// searches at once (the UI thread and the dongle poll thread) could free it
// twice. Every call that reaches that state (hid_error(NULL) too, should it
// ever be read) holds this one lock, whichever backend object makes it.
// Reads, writes and closes touch only their own device and stay outside: a
// read waiting for a report must not hold up a search.
std::mutex& HidapiSharedStateLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

struct HidapiBackend::State {
    std::mutex mutex;  // guards the handle table
    std::map<DeviceHandle, hid_device*> devices;
    DeviceHandle nextHandle = 1;

    hid_device* Find(DeviceHandle handle)
    {
        std::lock_guard lock(mutex);
        auto it = devices.find(handle);
        return it == devices.end() ? nullptr : it->second;
    }
};

HidapiBackend::HidapiBackend() : state_(std::make_unique<State>())
{
    std::lock_guard hidapi(HidapiSharedStateLock());
    hid_init();
}

HidapiBackend::~HidapiBackend()
{
    std::lock_guard lock(state_->mutex);
    for (auto& [handle, device] : state_->devices) hid_close(device);
    state_->devices.clear();
}

std::vector<HidInterfaceInfo> HidapiBackend::Enumerate()
{
    std::vector<HidInterfaceInfo> result;
    std::lock_guard hidapi(HidapiSharedStateLock());
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* info = list; info != nullptr; info = info->next) {
        result.push_back({info->path ? info->path : "", info->vendor_id, info->product_id,
                          info->interface_number});
    }
    hid_free_enumeration(list);
    return result;
}

DeviceHandle HidapiBackend::Open(const std::string& path)
{
    hid_device* device = nullptr;
    {
        std::lock_guard hidapi(HidapiSharedStateLock());
        device = hid_open_path(path.c_str());  // begins with hid_init; a failure sets the global error text
    }
    if (device == nullptr) return kNoDevice;
    std::lock_guard lock(state_->mutex);
    DeviceHandle handle = state_->nextHandle++;
    state_->devices[handle] = device;
    return handle;
}

int HidapiBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length,
                         int timeoutMs)
{
    hid_device* device = state_->Find(handle);
    if (device == nullptr) return -1;
    // On hidraw a write is a blocking system call with no timeout of its own:
    // the kernel, not this tool, bounds a stuck write. The 10 ms contract is
    // kept by measuring: a write that took longer answers -1, although its
    // report went out and the reply can still be read.
    const auto start = std::chrono::steady_clock::now();
    const int written = hid_write(device, data, length);
    const auto took = std::chrono::steady_clock::now() - start;
    if (written < 0) return -1;
    return took <= std::chrono::milliseconds(timeoutMs) ? 1 : -1;
}

int HidapiBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    hid_device* device = state_->Find(handle);
    if (device == nullptr) return -1;
    // hid_read_timeout is synchronous: once it has returned nothing writes
    // into the caller's buffer any more. Read into our own buffer, so that a
    // short report is padded with zeros and a failed read leaves the caller's
    // buffer alone.
    std::uint8_t report[256] = {};
    const std::size_t want = std::min(length, sizeof report);
    const int got = hid_read_timeout(device, report, want, timeoutMs);
    if (got <= 0) return -1;
    std::memcpy(data, report, want);
    return 1;
}

void HidapiBackend::Close(DeviceHandle handle)
{
    hid_device* device = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->devices.find(handle);
        if (it == state_->devices.end()) return;
        device = it->second;
        state_->devices.erase(it);
    }
    hid_close(device);
}

bool HidapiBackend::PermissionDenied(const std::string& path)
{
    return access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
}
