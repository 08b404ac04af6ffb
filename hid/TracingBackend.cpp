#include "hid/TracingBackend.h"

#include <string>
#include <utility>

TracingBackend::TracingBackend(HidBackend& inner, const std::string& path)
    : inner_(inner), file_(std::fopen(path.c_str(), "a"))
{
}

TracingBackend::~TracingBackend()
{
    if (file_ != nullptr) std::fclose(file_);
}

std::vector<HidInterfaceInfo> TracingBackend::Enumerate() { return inner_.Enumerate(); }

DeviceHandle TracingBackend::Open(const std::string& path) { return inner_.Open(path); }

int TracingBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    // Logged before the call: a write that times out may still have reached
    // the device, and the order of lines is the order on the wire.
    Append("write", data, length);
    return inner_.Write(handle, data, length, timeoutMs);
}

int TracingBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = inner_.Read(handle, data, length, timeoutMs);
    if (result == 1) Append("read", data, length);
    return result;
}

void TracingBackend::Close(DeviceHandle handle) { inner_.Close(handle); }

bool TracingBackend::PermissionDenied(const std::string& path) { return inner_.PermissionDenied(path); }

void TracingBackend::SetDeviceChangeListener(std::function<void(std::uint32_t)> listener)
{
    inner_.SetDeviceChangeListener(std::move(listener));
}

void TracingBackend::Append(const char* direction, const std::uint8_t* data, std::size_t length)
{
    if (file_ == nullptr) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        hex += Digits[data[i] >> 4];
        hex += Digits[data[i] & 0x0F];
    }
    std::lock_guard lock(fileMutex_);
    std::fprintf(file_, "%.6f %s %s\n", elapsed.count(), direction, hex.c_str());
    std::fflush(file_);  // a crash or a killed process keeps what came before
}
