#include "hid/TracingBackend.h"

#include <cstdio>
#include <string>

#include "system/OpenablePath.h"

// Binary: lines end in LF on every system, so that traces compare as bytes.
TracingBackend::TracingBackend(HidBackend& inner, const std::string& path)
    : ForwardingBackend(inner), file_(OpenablePath(path), std::ios::binary | std::ios::app)
{
}

int TracingBackend::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    // Logged before the call: a write that times out may still have reached
    // the device, and the order of lines is the order on the wire.
    Append("write", data, length);
    const int result = Inner().Write(handle, data, length, timeoutMs);
    if (result != 1) AppendLine("error", FailureText("write", Inner().LastError(handle)));
    return result;
}

namespace {

// A read that waited and found the device gone is worth a line; a look that
// only takes what is waiting finds every restarted device gone at its end.
bool ShowsReadFailure(const HidFailure& failure, int timeoutMs)
{
    if (failure.kind == HidFailure::Kind::Failed) return true;
    return failure.kind == HidFailure::Kind::Gone && timeoutMs != 0;
}

}  // namespace

int TracingBackend::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = Inner().Read(handle, data, length, timeoutMs);
    if (result == 1) {
        Append("read", data, length);
    } else if (const HidFailure failure = Inner().LastError(handle); ShowsReadFailure(failure, timeoutMs)) {
        AppendLine("error", FailureText("read", failure));
    }
    return result;
}

void TracingBackend::Append(const char* direction, const std::uint8_t* data, std::size_t length)
{
    if (!file_.is_open()) return;
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        hex += Digits[data[i] >> 4];
        hex += Digits[data[i] & 0x0F];
    }
    AppendLine(direction, hex);
}

void TracingBackend::AppendLine(const char* word, const std::string& rest)
{
    if (!file_.is_open()) return;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6f", elapsed.count());
    // A reason stays on its line whatever the system put into it.
    std::string line = rest;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::lock_guard lock(fileMutex_);
    file_ << seconds << ' ' << word << ' ' << line << '\n';
    file_.flush();  // a crash or a killed process keeps what came before
}
