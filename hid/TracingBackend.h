#pragma once
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>

#include "hid/ForwardingBackend.h"

// Wraps another backend and appends one line per report written or read:
//   <seconds since the trace began> write|read <the report in hex>
// e.g. "0.004213 write 8105c1000000...". A call the system or the device
// refused adds why, as the backend tells it:
//   <seconds> error read failed: the device was removed
// and so does a write that timed out. Only report bytes, times and those
// reasons go into the file, so a user can send it with a failed update's
// story and nothing of their machine (paths, file names) leaks into it. A
// read that only waited in vain carried no report and writes no line.
class TracingBackend : public ForwardingBackend {
public:
    // Appends to the file at `path`; Opened() tells whether that worked.
    // Without a file the backend only passes calls through.
    TracingBackend(HidBackend& inner, const std::string& path);
    TracingBackend(const TracingBackend&) = delete;
    TracingBackend& operator=(const TracingBackend&) = delete;

    bool Opened() const { return file_.is_open(); }

    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;

private:
    void Append(const char* direction, const std::uint8_t* data, std::size_t length);
    void AppendLine(const char* word, const std::string& rest);

    std::ofstream file_;
    std::mutex fileMutex_;  // lines from several threads never interleave
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
