/*
 * Opens the dialog logic on the wireless route over the emulator, then leaves it alone while this
 * thread sleeps. Process CPU time and the dongle's request count are read before and after the
 * sleep, and the differences are the result. Destroying the local TimedUpdate stops the poll.
 */
#include "bench/PollLoad.h"

#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "bench/TimedUpdate.h"

namespace {

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

PollLoad MeasurePollLoad(Scenario scenario, double seconds)
{
    scenario.keyboard.onCable = false;
    TimedUpdate timed(std::move(scenario), Route::Wireless);  // selecting the wireless route starts the poll
    // Requests made while the dialog was being set up are subtracted later, so only those of the
    // sleep count.
    const std::uint32_t requestsBefore = timed.Emulator().Stats(EmulatedProduct::Dongle).requests;
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    PollLoad load;
    // Divides by the measured time, since a sleep may overrun: 0.05 s of CPU over 10 s gives 0.5.
    load.cpuPercent = 100.0 * (CpuSeconds() - cpuBefore) / wall;
    load.queries = timed.Emulator().Stats(EmulatedProduct::Dongle).requests - requestsBefore;
    return load;
}
