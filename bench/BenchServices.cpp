/*
 * Answers the dialog logic without a screen: boxes are recorded and get a stored answer, the file
 * dialog hands back a preset path, and work for the UI thread runs at once or waits in a queue.
 * One mutex guards the path, box texts, hook and queue. With queuing on, a bench thread calls
 * AwaitPosted and then RunPosted.
 */
#include "bench/BenchServices.h"

#include <chrono>
#include <thread>

void BenchServices::ChooseFile(std::string path)
{
    std::lock_guard lock(mutex_);
    chosenFile_ = std::move(path);
}

std::vector<std::string> BenchServices::BoxTexts()
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

void BenchServices::OnBox(std::function<void(const std::string&)> hook)
{
    std::lock_guard lock(mutex_);
    boxHook_ = std::move(hook);
}

int BenchServices::MessageBox(const void*, const std::string& text, const std::optional<std::string>&, MsgButtons,
                             MessageKind)
{
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(mutex_);
        boxes_.push_back(text);
        // Copied out so that the hook runs unlocked and may itself call OnBox or BoxTexts without
        // a deadlock.
        hook = boxHook_;
    }
    if (hook) hook(text);
    return answer_;
}

bool BenchServices::OpenFileDialog(const void*, const std::string&, const std::string&, const std::string&,
                                   const std::string&, std::string& path)
{
    std::lock_guard lock(mutex_);
    path = chosenFile_;
    // An empty path counts as a cancelled dialog.
    return !path.empty();
}

void BenchServices::WaitForThread(ThreadHandle thread)
{
    while (!threads_.WaitFor(thread, std::chrono::milliseconds(5))) {
    }
}

void BenchServices::Sleep(std::uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void BenchServices::PostToUiThread(std::function<void()> work)
{
    if (!queuePosts_) {
        work();
        return;
    }
    std::lock_guard lock(mutex_);
    work_.push_back(std::move(work));
    posted_.notify_all();
}

bool BenchServices::AwaitPosted(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, limit, [&] { return !work_.empty(); });
}

void BenchServices::RunPosted()
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the queue in one step; work posted by these items waits for the next
        // call.
        work.swap(work_);
    }
    for (auto& item : work) item();
}
