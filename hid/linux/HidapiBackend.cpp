#include "hid/linux/HidapiBackend.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>

#include "hid/HandleFailures.h"
#include "hid/linux/HidrawFacts.h"
#include "hid/linux/NodeAccessProbe.h"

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

// A wide string of hidapi's (UTF-32 on Linux) as UTF-8; "" for none.
std::string WideText(const wchar_t* text)
{
    std::string utf8;
    if (text == nullptr) return utf8;
    for (; *text != L'\0'; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// hidapi's per-device error text (wide) as UTF-8; the system's own text
// for errno when hidapi has none to give.
std::string DeviceErrorText(hid_device* device, int savedErrno)
{
    const wchar_t* text = hid_error(device);
    if (text == nullptr || std::wcscmp(text, L"Success") == 0) return std::strerror(savedErrno);
    return WideText(text);
}

const char* const NotOpen = "the handle is not open";

// Why a call on an open device failed: gone from the bus, or refused.
HidFailure CallFailure(hid_device* device, int savedErrno, const std::string& path)
{
    const std::string text = DeviceErrorText(device, savedErrno);
    const bool nodeThere = access(path.c_str(), F_OK) == 0 || errno != ENOENT;
    return HidrawFailureMeansGone(savedErrno, text, nodeThere) ? HidFailure::GoneBecause(text)
                                                               : HidFailure::FailedBecause(text);
}

}  // namespace

struct HidapiBackend::State {
    std::mutex mutex;  // guards the handle table
    struct Opened {
        hid_device* device = nullptr;
        std::string path;
        std::string port;
        std::string serial;
    };
    std::map<DeviceHandle, Opened> devices;
    DeviceHandle nextHandle = 1;
    HandleFailures failures;

    hid_device* Find(DeviceHandle handle)
    {
        std::lock_guard lock(mutex);
        auto it = devices.find(handle);
        return it == devices.end() ? nullptr : it->second.device;
    }
    std::string PathOf(DeviceHandle handle)
    {
        std::lock_guard lock(mutex);
        auto it = devices.find(handle);
        return it == devices.end() ? std::string() : it->second.path;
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
    for (auto& [handle, opened] : state_->devices) hid_close(opened.device);
    state_->devices.clear();
}

std::vector<HidInterfaceInfo> HidapiBackend::Enumerate()
{
    std::vector<HidInterfaceInfo> result;
    std::lock_guard hidapi(HidapiSharedStateLock());
    hid_device_info* list = hid_enumerate(0, 0);
    for (hid_device_info* info = list; info != nullptr; info = info->next) {
        const std::string path = info->path ? info->path : "";
        result.push_back({path, info->vendor_id, info->product_id, info->interface_number, UsbPortOfHidraw(path),
                          WideText(info->serial_number)});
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
    std::string port = UsbPortOfHidraw(path);
    // hidraw's hidapi reads the serial from sysfs, not from the device.
    wchar_t serial[128] = {};
    const bool hasSerial = hid_get_serial_number_string(device, serial, sizeof serial / sizeof serial[0]) == 0;
    std::lock_guard lock(state_->mutex);
    DeviceHandle handle = state_->nextHandle++;
    state_->devices[handle] = {device, path, std::move(port), hasSerial ? WideText(serial) : std::string()};
    return handle;
}

int HidapiBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length,
                         int timeoutMs)
{
    hid_device* device = state_->Find(handle);
    if (device == nullptr) {
        state_->failures.Note(handle, HidFailure::FailedBecause(NotOpen));
        return -1;
    }
    // On hidraw a write is a blocking system call with no timeout of its own:
    // the kernel, not this tool, bounds a stuck write. The 10 ms contract is
    // kept by measuring: a write that took longer answers -1, although its
    // report went out and the reply can still be read.
    const auto start = std::chrono::steady_clock::now();
    const int written = hid_write(device, data, length);
    const int savedErrno = errno;
    const auto took = std::chrono::steady_clock::now() - start;
    if (written < 0) {
        state_->failures.Note(handle, CallFailure(device, savedErrno, state_->PathOf(handle)));
        return -1;
    }
    if (took > std::chrono::milliseconds(timeoutMs)) {
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
        state_->failures.Note(handle, HidFailure::TimedOutBecause("the write took " + std::to_string(tookMs) +
                                                                  " ms, longer than the " +
                                                                  std::to_string(timeoutMs) + " ms wait"));
        return -1;
    }
    state_->failures.Note(handle, {});
    return 1;
}

int HidapiBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    hid_device* device = state_->Find(handle);
    if (device == nullptr) {
        state_->failures.Note(handle, HidFailure::FailedBecause(NotOpen));
        return -1;
    }
    // hid_read_timeout is synchronous: once it has returned nothing writes
    // into the caller's buffer any more. Read into our own buffer, so that a
    // short report is padded with zeros and a failed read leaves the caller's
    // buffer alone.
    std::uint8_t report[256] = {};
    const std::size_t want = std::min(length, sizeof report);
    const int got = hid_read_timeout(device, report, want, timeoutMs);
    const int savedErrno = errno;
    if (got == 0) {
        state_->failures.Note(handle, HidFailure::TimedOutBecause("no report came within " +
                                                                  std::to_string(timeoutMs) + " ms"));
        return -1;
    }
    if (got < 0) {
        state_->failures.Note(handle, CallFailure(device, savedErrno, state_->PathOf(handle)));
        return -1;
    }
    state_->failures.Note(handle, {});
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
        device = it->second.device;
        state_->devices.erase(it);
    }
    state_->failures.Forget(handle);
    hid_close(device);
}

HidFailure HidapiBackend::LastError(DeviceHandle handle) { return state_->failures.Last(handle); }

std::string HidapiBackend::PortOf(DeviceHandle handle)
{
    std::lock_guard lock(state_->mutex);
    const auto it = state_->devices.find(handle);
    return it == state_->devices.end() ? std::string() : it->second.port;
}

std::string HidapiBackend::SerialOf(DeviceHandle handle)
{
    std::lock_guard lock(state_->mutex);
    const auto it = state_->devices.find(handle);
    return it == state_->devices.end() ? std::string() : it->second.serial;
}

bool HidapiBackend::PermissionDenied(const std::string& path)
{
    return access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM);
}

NodeAccess HidapiBackend::AccessOf(const std::string& path) { return GatherNodeAccess(path, SystemAccessSources()); }
