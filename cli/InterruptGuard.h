#pragma once
#include <atomic>
#include <string>

#include "ui/DialogPhase.h"

// Ctrl+C while the firmware is written: a device left half-written may not
// start, so the first one only prints `warning`; a second within
// InterruptGraceSeconds ends the process as Ctrl+C always did. Outside the
// writing (while `phase` is not Updating) Ctrl+C ends it at once. SIGTERM, and on
// Windows Ctrl+Break and the console's closing, end it as before.
// One guard at a time; the build picks the file for the system.
inline constexpr unsigned InterruptGraceSeconds = 5;

class InterruptGuard {
public:
    InterruptGuard(const std::atomic<DialogPhase>& phase, std::string warning);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};
