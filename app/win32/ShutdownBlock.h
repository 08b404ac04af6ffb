#pragma once
#include "app/win32/WindowsHeaders.h"

#include <atomic>
#include <string>
#include <utility>

#include "system/SleepInhibitor.h"

// Windows' shut-down, restart or log-off in the middle of writing ends the
// process and leaves the keyboard half-written. While held, this refuses
// the end of the session (the window's WM_QUERYENDSESSION comes here) and
// gives Windows a reason to show the user; it wraps the system's sleep
// hold, so the update takes both at its start and lets go of both at its end.
// Acquire runs on the window's thread (the confirmation), Release on the
// worker: the reason, which only the window's thread may set or remove, is
// removed there through a posted message, or at the next question.
class ShutdownBlock : public SleepInhibitor {
public:
    // ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy, or a test's.
    struct ReasonCalls {
        BOOL(WINAPI* create)(HWND, LPCWSTR);
        BOOL(WINAPI* destroy)(HWND);
    };
    // Posted to the window by a Release on another thread.
    static constexpr UINT ReleaseMessage = WM_APP + 0x3A;

    ShutdownBlock(SleepInhibitor& sleep, std::wstring reason)
        : ShutdownBlock(sleep, std::move(reason), {::ShutdownBlockReasonCreate, ::ShutdownBlockReasonDestroy})
    {
    }
    ShutdownBlock(SleepInhibitor& sleep, std::wstring reason, ReasonCalls calls);
    ~ShutdownBlock() override = default;
    ShutdownBlock(const ShutdownBlock&) = delete;
    ShutdownBlock& operator=(const ShutdownBlock&) = delete;

    // The window whose thread answers; before an update can start.
    void Attach(HWND window) { window_ = window; }

    bool Acquire() override;
    void Release() override;

    // On the window's thread: answers WM_QUERYENDSESSION (FALSE refuses)
    // and ReleaseMessage. True when the message was this one's.
    bool Handle(UINT message, LRESULT& result);

private:
    void DropReason();

    SleepInhibitor& sleep_;
    const std::wstring reason_;
    const ReasonCalls calls_;
    HWND window_ = nullptr;
    std::atomic<bool> held_{false};
    bool reasonSet_ = false;  // window's thread only
};
