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

    // The first boundary at or after `at` of a grid of `frameMs` emulated
    // milliseconds counted from the clock's creation, as a USB host
    // controller schedules a report in the next frame. No grid: `at` itself.
    Clock::time_point FrameAtOrAfter(Clock::time_point at, double frameMs) const
    {
        const Clock::duration frame = Real(frameMs);
        if (frame <= Clock::duration::zero() || at <= start_) return at;
        const auto frames = (at - start_ + frame - Clock::duration(1)) / frame;
        return start_ + frames * frame;
    }

    // Emulated milliseconds from the clock's creation to `at`.
    double EmulatedMs(Clock::time_point at) const
    {
        return std::chrono::duration<double, std::milli>(at - start_).count() / scale_;
    }

private:
    double scale_;
    Clock::time_point start_ = Clock::now();
};
