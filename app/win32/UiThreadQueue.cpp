#include "app/win32/UiThreadQueue.h"

#include "app/win32/PostCall.h"

#include <utility>

UiThreadQueue::UiThreadQueue()
    : uiThread_(::GetCurrentThreadId()), pending_(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

UiThreadQueue::~UiThreadQueue()
{
    if (pending_ != nullptr) ::CloseHandle(pending_);
}

void UiThreadQueue::Attach(HWND window) { window_ = window; }

void UiThreadQueue::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ::SetEvent(pending_);
    }
    // A wake-up that finds the queue already run finds nothing to do. One
    // that cannot be posted (a full queue) leaves the work queued: a wait
    // runs it, and so does the next wake-up of either kind.
    if (HWND window = window_.load(); window != nullptr && !PostWakeUp(window, WakeMessage)) wakeLost_ = true;
}

void UiThreadQueue::RunQueued()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                ::ResetEvent(pending_);
                return;
            }
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // One at a time: a box shown here runs a message loop that may
        // run the queue again, and the order must hold across it.
        work();
    }
}
