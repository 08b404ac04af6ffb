/*
 * Maps handles to running threads, each with an entry that the table and the thread share. The
 * thread marks its entry done as its last step; WaitFor watches that mark, and Finish then joins
 * or detaches. Release and JoinAll take entries out of the table first and finish them after
 * letting go of the table's lock, so a slow join does not block other callers.
 */
#include "ui/ThreadTable.h"

#include <condition_variable>
#include <system_error>
#include <thread>
#include <vector>

struct ThreadTable::Entry {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Kept apart from the other mutex: a join holds this one while the ending thread still needs
    // that one to set done.
    std::mutex joinMutex;  // join and detach happen once, whoever comes first

    // Joins when the thread has ended (or `wait`), else detaches it.
    void Finish(bool wait)
    {
        std::lock_guard lock(joinMutex);
        if (!thread.joinable()) return;
        bool finished;
        {
            std::lock_guard doneLock(mutex);
            finished = done;
        }
        // A thread that finishes its own entry is detached, since joining itself would deadlock.
        if ((finished || wait) && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else
            thread.detach();
    }
};

ThreadTable::~ThreadTable()
{
    // Does not wait for running threads: they are detached and go on.
    for (auto& [handle, entry] : threads_) entry->Finish(false);
}

ThreadHandle ThreadTable::Start(std::function<void()> routine)
{
    auto entry = std::make_shared<Entry>();
    try {
        // The thread keeps its entry alive, so a released handle is harmless.
        entry->thread = std::thread([entry, routine = std::move(routine)] {
            routine();
            std::lock_guard lock(entry->mutex);
            entry->done = true;
            entry->ended.notify_all();
        });
    } catch (const std::system_error&) {
        return kNoThread;
    }
    std::lock_guard lock(mutex_);
    ThreadHandle handle = next_++;
    threads_[handle] = entry;
    return handle;
}

std::shared_ptr<ThreadTable::Entry> ThreadTable::Find(ThreadHandle thread)
{
    std::lock_guard lock(mutex_);
    auto it = threads_.find(thread);
    return it == threads_.end() ? nullptr : it->second;
}

bool ThreadTable::WaitFor(ThreadHandle thread, std::chrono::milliseconds slice)
{
    auto entry = Find(thread);
    // An unknown or already released handle counts as ended.
    if (!entry) return true;
    std::unique_lock lock(entry->mutex);
    if (!entry->ended.wait_for(lock, slice, [&] { return entry->done; })) return false;
    // Finish locks this mutex again, so it must be free here.
    lock.unlock();
    entry->Finish(true);
    return true;
}

void ThreadTable::Release(ThreadHandle thread)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        auto it = threads_.find(thread);
        if (it == threads_.end()) return;
        entry = it->second;
        threads_.erase(it);
    }
    entry->Finish(false);
}

void ThreadTable::JoinAll()
{
    // Repeats because a thread being joined may start another; ends once a pass finds the table
    // empty.
    for (;;) {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(mutex_);
            for (auto& [handle, entry] : threads_) entries.push_back(entry);
            threads_.clear();
        }
        if (entries.empty()) return;
        for (auto& entry : entries) entry->Finish(true);
    }
}
