/*
 * Forwards writes and reads to the inner backend and takes the time around framed commands. Write
 * marks whether the latest report was framed, and Read moves the end stamp only while that mark is
 * set, so each reply must be read before the next write.
 */
#include "bench/ExchangeProbe.h"

#include "bytes/LittleEndian.h"

void ExchangeProbe::Reset()
{
    std::lock_guard lock(mutex_);
    framed_ = 0;
    drains_ = 0;
    lastWriteFramed_ = false;
    first_ = last_ = Clock::time_point{};
}

double ExchangeProbe::PhaseSeconds() const
{
    std::lock_guard lock(mutex_);
    // Holds only once a framed command's reply was read; until then last_ is still at the clock's
    // epoch.
    return std::chrono::duration<double>(last_ - first_).count();
}

// The six framed command codes; queries carry other bytes at 2..5.
bool ExchangeProbe::IsFramedCommand(const std::uint8_t* report)
{
    if (report[0] != CommandReportId || (report[1] != TargetWired && report[1] != TargetWireless)) return false;
    switch (GetU32(report + 2)) {
    case CmdBeginUpdate:
    case CmdEraseFlash:
    case CmdWriteFirmware:
    case CmdBlockCrc:
    case CmdFinishUpdate:
    case CmdRestartDevice: return true;
    default: return false;
    }
}

int ExchangeProbe::Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs)
{
    // The length is tested first, as IsFramedCommand reads bytes 0 to 5 unchecked.
    const bool framed = length == ReportSize && IsFramedCommand(data);
    {
        std::lock_guard lock(mutex_);
        // Stamped before forwarding, so the first write's own time counts.
        if (framed && framed_++ == 0) first_ = Clock::now();
        lastWriteFramed_ = framed;
    }
    return Inner().Write(handle, data, length, timeoutMs);
}

int ExchangeProbe::Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    const int result = Inner().Read(handle, data, length, timeoutMs);
    std::lock_guard lock(mutex_);
    if (timeoutMs == 0) ++drains_;
    else if (lastWriteFramed_) last_ = Clock::now();
    return result;
}
