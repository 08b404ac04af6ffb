#pragma once
#include <cstdint>

// An opened HID interface. Whoever receives one from FindDevice owns it and
// closes it, unless it hands it over. -1 means "no device".
using DeviceHandle = std::int64_t;
inline constexpr DeviceHandle kNoDevice = -1;
