/*
 * Formats reports and events as timed text lines and appends them to one file; both kinds go
 * through Line, whose mutex keeps lines from different threads whole.
 */
#include "gadget/linux/ReportLog.h"

#include <chrono>

namespace {

// Set before main runs, and on the steady clock, so changes to the system time do not shift the
// log.
const auto Started = std::chrono::steady_clock::now();

double MsSinceStart()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Started).count();
}

}  // namespace

const char* ProductWord(EmulatedProduct product)
{
    return product == EmulatedProduct::Keyboard ? "keyboard" : "dongle";
}

ReportLog::ReportLog(const std::string& path)
{
    // Appends, so lines of earlier runs stay. A failed open leaves file_ null, which turns logging
    // off.
    if (!path.empty()) file_ = std::fopen(path.c_str(), "a");
}

ReportLog::~ReportLog()
{
    if (file_ != nullptr) std::fclose(file_);
}

void ReportLog::Report(EmulatedProduct device, bool toDevice, const ::Report& bytes)
{
    if (file_ == nullptr) return;
    std::string text = toDevice ? "out " : "in ";
    static constexpr char Digits[] = "0123456789abcdef";
    for (const std::uint8_t byte : bytes) {
        // High half first: 0x81 becomes "81".
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    Line(device, text);
}

void ReportLog::Event(EmulatedProduct device, const std::string& what)
{
    Line(device, what);
}

void ReportLog::Line(EmulatedProduct device, const std::string& rest)
{
    if (file_ == nullptr) return;
    // The time is taken under the lock too, so timestamps do not run backwards within a run.
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%.3f %s %s\n", MsSinceStart(), ProductWord(device), rest.c_str());
    std::fflush(file_);
}
