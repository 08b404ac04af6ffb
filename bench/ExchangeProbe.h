#pragma once
#include <atomic>
#include <chrono>
#include <mutex>

#include "hid/ForwardingBackend.h"
#include "protocol/Reports.h"

// Sits between the tool and the emulator and times the update's exchanges:
// from the moment the first framed command is written (begin) to the
// moment the reply to the last one (restart) has been read. Also counts
// the framed commands written, and the non-blocking reads (drains).
class ExchangeProbe : public ForwardingBackend {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExchangeProbe(HidBackend& inner) : ForwardingBackend(inner) {}

    void Reset();
    int FramedExchanges() const { return framed_; }
    int Drains() const { return drains_; }
    // From the first framed write to the end of the read that followed the last one.
    double PhaseSeconds() const;

    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;

private:
    static bool IsFramedCommand(const std::uint8_t* report);

    mutable std::mutex mutex_;
    int framed_ = 0;
    int drains_ = 0;
    bool lastWriteFramed_ = false;
    Clock::time_point first_{};
    Clock::time_point last_{};
};
