/*
 * Folds a run of notices into one check by restarting a single window timer on each, with a flag
 * that tells whether a burst is pending.
 */
#include "app/win32/NoticeBurst.h"

#include <dbt.h>

bool NoticeBurst::AsksForCheck(std::uint32_t eventCode)
{
    const std::uint32_t code = eventCode & 0xFFFF;
    return code == DBT_DEVNODES_CHANGED || code == DBT_DEVICEARRIVAL || code == DBT_DEVICEREMOVECOMPLETE;
}

bool NoticeBurst::Note(HWND window, std::uint32_t eventCode)
{
    lastCode_ = eventCode;
    // The same ID replaces the running timer: the wait starts again.
    waiting_ = ::SetTimer(window, TimerId, QuietMs, nullptr) != 0;
    return waiting_;
}

bool NoticeBurst::Due(HWND window, UINT_PTR timerId, std::uint32_t& eventCode)
{
    if (timerId != TimerId) return false;
    ::KillTimer(window, TimerId);
    // KillTimer leaves a WM_TIMER already queued in place, so one arriving after Cancel is dropped
    // here.
    if (!waiting_) return false;
    waiting_ = false;
    eventCode = lastCode_;
    return true;
}

void NoticeBurst::Cancel(HWND window)
{
    if (waiting_) ::KillTimer(window, TimerId);
    waiting_ = false;
}
