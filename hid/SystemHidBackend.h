#pragma once
#include <memory>

#include "hid/HidBackend.h"

// The backend for the real devices of the system built for: hidapi on
// Linux, SetupAPI and hid.dll on Windows (the build picks the file).
std::unique_ptr<HidBackend> MakeSystemHidBackend();
