#pragma once
#include <cstdint>

// What one emulated device has done, for tests and benchmarks.
struct DeviceStats {
    std::uint32_t requests = 0;     // protocol requests it received (wireless ones count for the keyboard)
    std::uint32_t erases = 0;       // sectors actually erased
    std::uint32_t chunkWrites = 0;  // write commands actually carried out
    std::uint32_t restarts = 0;     // restarts and replugs it went through
    std::uint32_t faults = 0;       // injected faults that fired on its requests
};
