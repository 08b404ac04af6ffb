#pragma once
#include <cstdio>
#include <mutex>
#include <string>

#include "emulator/EmulatedProduct.h"
#include "protocol/Reports.h"

// A line per report that crossed the bus and per change of the gadget's
// state, for tests that judge what the device saw:
//   1234.567 keyboard out 8105030000...   (host to device, 64 bytes in hex)
//   1234.569 keyboard in 0205000003...    (device to host)
//   1300.000 keyboard unbound             (also: bound, pulled, ...)
// Times are ms since the gadget started. Every line is flushed at once.
// Thread-safe; without a path it writes nothing.
class ReportLog {
public:
    explicit ReportLog(const std::string& path);
    ~ReportLog();
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    bool Opened() const { return file_ != nullptr; }
    void Report(EmulatedProduct device, bool toDevice, const ::Report& bytes);
    void Event(EmulatedProduct device, const std::string& what);

private:
    void Line(EmulatedProduct device, const std::string& rest);

    std::mutex mutex_;
    std::FILE* file_ = nullptr;
};

// "keyboard" or "dongle".
const char* ProductWord(EmulatedProduct product);
