#pragma once
#include <chrono>

// How long `work` took, in milliseconds of the steady clock.
template <typename Work>
double TimedMs(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
