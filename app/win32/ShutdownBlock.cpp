/*
 * Keeps the refusal of a session's end in an atomic flag, so that Release works from another
 * thread, and leaves removing the reason to the window's thread.
 */
#include "app/win32/ShutdownBlock.h"

ShutdownBlock::ShutdownBlock(SleepInhibitor& sleep, std::wstring reason, ReasonCalls calls)
    : sleep_(sleep), reason_(std::move(reason)), calls_(calls)
{
}

bool ShutdownBlock::Acquire()
{
    held_ = true;
    if (window_ != nullptr && !reasonSet_) reasonSet_ = calls_.create(window_, reason_.c_str()) != FALSE;
    // The result tells of the sleep hold alone; the session's end is refused even when this fails.
    return sleep_.Acquire();
}

void ShutdownBlock::Release()
{
    sleep_.Release();
    if (!held_.exchange(false) || window_ == nullptr) return;
    if (::GetWindowThreadProcessId(window_, nullptr) == ::GetCurrentThreadId()) {
        DropReason();
        return;
    }
    // Lost when the queue is full: the next WM_QUERYENDSESSION drops it.
    ::PostMessageW(window_, ReleaseMessage, 0, 0);
}

bool ShutdownBlock::Handle(UINT message, LRESULT& result)
{
    if (message == ReleaseMessage) {
        // A new Acquire may have come between the post and this message; its reason must stay.
        if (!held_) DropReason();
        result = 0;
        return true;
    }
    if (message != WM_QUERYENDSESSION) return false;
    if (!held_) DropReason();
    result = held_ ? FALSE : TRUE;
    return true;
}

void ShutdownBlock::DropReason()
{
    if (!reasonSet_) return;
    calls_.destroy(window_);
    reasonSet_ = false;
}
