#pragma once
#include <atomic>
#include <chrono>
#include <mutex>

#include "hid/HidBackend.h"
#include "protocol/Reports.h"

// Sits between the tool and the emulator and times the update's exchanges:
// from the moment the first framed command is written (begin) to the
// moment the reply to the last one (restart) has been read. Also counts
// the framed commands written, and the non-blocking reads (drains).
class ExchangeProbe : public HidBackend {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExchangeProbe(HidBackend& inner) : inner_(inner) {}

    void Reset();
    int FramedExchanges() const { return framed_; }
    int Drains() const { return drains_; }
    // From the first framed write to the end of the read that followed the last one.
    double PhaseSeconds() const;

    std::vector<HidInterfaceInfo> Enumerate() override { return inner_.Enumerate(); }
    DeviceHandle Open(const std::string& path) override { return inner_.Open(path); }
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override { inner_.Close(handle); }
    void SetDeviceChangeListener(std::function<void(std::uint32_t)> listener) override
    {
        inner_.SetDeviceChangeListener(std::move(listener));
    }

private:
    static bool IsFramedCommand(const std::uint8_t* report);

    HidBackend& inner_;
    mutable std::mutex mutex_;
    int framed_ = 0;
    int drains_ = 0;
    bool lastWriteFramed_ = false;
    Clock::time_point first_{};
    Clock::time_point last_{};
};
