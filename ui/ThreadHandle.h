#pragma once
#include <cstdint>

// A thread started through the window services; -1 means none.
using ThreadHandle = std::int64_t;
inline constexpr ThreadHandle kNoThread = -1;
