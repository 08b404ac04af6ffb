#include "hid/TracingBackend.h"

#include <string>
#include <utility>

TracingBackend::TracingBackend(HidBackend& inner, const std::string& path)
    : ForwardingBackend(inner), file_(std::fopen(path.c_str(), "a"))
{
}

TracingBackend::~TracingBackend()
{
    if (file_ != nullptr) std::fclose(file_);
}

int TracingBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    // Logged before the call: a write that times out may still have reached
    // the device, and the order of lines is the order on the wire.
    Append("write", data, length);
    return Inner().Write(handle, data, length, timeoutMs);
}

int TracingBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = Inner().Read(handle, data, length, timeoutMs);
    if (result == 1) Append("read", data, length);
    return result;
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
