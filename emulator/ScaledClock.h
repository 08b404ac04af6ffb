#pragma once
#include <chrono>

// Converts emulated milliseconds into real time. Every wait of the emulator
// goes through here, so a scale of 0.001 runs a 1000 ms wait in 1 ms.
class ScaledClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit ScaledClock(double scale) : scale_(scale > 0.0 ? scale : 1.0) {}

    // Real duration of an emulated wait; negative waits count as none.
    Clock::duration Real(double emulatedMs) const
    {
        const double realMs = emulatedMs > 0.0 ? emulatedMs * scale_ : 0.0;
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(realMs));
    }

    Clock::time_point After(double emulatedMs) const { return Clock::now() + Real(emulatedMs); }

    // Emulated milliseconds from the clock's creation to `at`.
    double EmulatedMs(Clock::time_point at) const
    {
        return std::chrono::duration<double, std::milli>(at - start_).count() / scale_;
    }

private:
    double scale_;
    Clock::time_point start_ = Clock::now();
};
