#pragma once
#include "app/win32/WindowsHeaders.h"

#include <cstdint>

// Windows sends a device-change notice for each device interface that comes
// or goes, and one for the device nodes: a keyboard with several interfaces
// and collections arrives as a burst of them. The device check runs once per
// burst, QuietMs after its last notice (a window timer that each notice
// restarts), not once per notice.
class NoticeBurst {
public:
    static constexpr UINT_PTR TimerId = 0xDC;
    static constexpr UINT QuietMs = 250;

    // Whether a notice with this event code asks for a device check:
    // devices' arrival and removal and "device nodes changed" (low 16 bits).
    static bool AsksForCheck(std::uint32_t eventCode);

    // Notes a notice that asks for a check: (re)starts the timer on
    // `window`. False when no timer could be had: check at once then.
    bool Note(HWND window, std::uint32_t eventCode);

    // For WM_TIMER: true, once per burst, when `timerId` is this one's; the
    // timer is stopped and `eventCode` is the burst's last notice.
    bool Due(HWND window, UINT_PTR timerId, std::uint32_t& eventCode);

    // Drops a burst not yet due (the window goes).
    void Cancel(HWND window);

private:
    bool waiting_ = false;
    std::uint32_t lastCode_ = 0;
};
