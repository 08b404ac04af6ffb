#include "ui/win32/UiThreadQueue.h"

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
    // A wake-up that finds the queue already run finds nothing to do.
    if (HWND window = window_.load()) ::PostMessageW(window, WakeMessage, 0, 0);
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
