/*
 * Plays the window, the user and the clock for the dialog logic without any real window. Tests set
 * answers and hooks first, the logic then calls the services from its own threads, and the records
 * are read back as copies. One mutex guards the records, control states, box and file answers and
 * hooks, while the thread counts and the clock are atomics. Hooks, thread routines and posted work
 * run with the mutex free, so they may call back into these services.
 */
#include "tests/support/ScriptedServices.h"

#include <chrono>
#include <thread>

ScriptedServices::ScriptedServices() = default;

// Joins before any member is destroyed, since a routine still running may use the mutex and the
// records.
ScriptedServices::~ScriptedServices() { threads_.JoinAll(); }

void ScriptedServices::AnswerBoxes(std::deque<int> answers)
{
    std::lock_guard lock(mutex_);
    boxAnswers_ = std::move(answers);
}

void ScriptedServices::AnswerFileDialog(std::optional<std::string> path)
{
    std::lock_guard lock(mutex_);
    fileAnswer_ = std::move(path);
}

void ScriptedServices::OnBox(std::function<void(const Box&)> hook)
{
    std::lock_guard lock(mutex_);
    boxHook_ = std::move(hook);
}

void ScriptedServices::OnEnable(std::function<void(ControlHandle, int)> hook)
{
    std::lock_guard lock(mutex_);
    enableHook_ = std::move(hook);
}

std::size_t ScriptedServices::UnreleasedThreads()
{
    std::lock_guard lock(mutex_);
    return unreleased_.size();
}

std::vector<ScriptedServices::Box> ScriptedServices::Boxes()
{
    std::lock_guard lock(mutex_);
    return boxes_;
}

std::vector<std::string> ScriptedServices::BoxTexts()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Box& box : boxes_) texts.push_back(box.text);
    return texts;
}

std::vector<int> ScriptedServices::ProgressPositions()
{
    std::lock_guard lock(mutex_);
    return progress_;
}

std::vector<std::string> ScriptedServices::Events()
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> ScriptedServices::DebugLines()
{
    std::lock_guard lock(mutex_);
    return debug_;
}

std::vector<ScriptedServices::FileDialogCall> ScriptedServices::FileDialogs()
{
    std::lock_guard lock(mutex_);
    return fileDialogs_;
}

bool ScriptedServices::Enabled(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    auto it = enabled_.find(control);
    // A control has an entry only once EnableControl has been called for it.
    return it == enabled_.end() || it->second;  // controls start enabled
}

bool ScriptedServices::Hidden(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    return hidden_.count(control) != 0;
}

std::string ScriptedServices::Text(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    return texts_[control];
}

void ScriptedServices::ClearRecords()
{
    // Only the records go: control states, remaining answers, hooks, slept time and thread counts
    // carry on.
    std::lock_guard lock(mutex_);
    boxes_.clear();
    progress_.clear();
    events_.clear();
    debug_.clear();
    fileDialogs_.clear();
}

// Callers already hold mutex_, which is not recursive, so locking here would deadlock.
void ScriptedServices::Log(std::string event) { events_.push_back(std::move(event)); }

void ScriptedServices::EnableControl(ControlHandle control, int enable)
{
    std::function<void(ControlHandle, int)> hook;
    {
        std::lock_guard lock(mutex_);
        enabled_[control] = enable != 0;
        Log("enable " + std::to_string(control) + " " + std::to_string(enable != 0 ? 1 : 0));
        // Copied under the lock and called after it is released, because the hook may query or
        // change controls, which takes the same mutex.
        hook = enableHook_;
    }
    if (hook) hook(control, enable);
}

void ScriptedServices::SetControlText(ControlHandle control, const std::string& text)
{
    std::lock_guard lock(mutex_);
    texts_[control] = text;
    Log("text " + std::to_string(control));
}

void ScriptedServices::HideControl(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    hidden_.insert(control);
    Log("hide " + std::to_string(control));
}

void ScriptedServices::SetProgressRange(ControlHandle control, int low, int high)
{
    std::lock_guard lock(mutex_);
    Log("range " + std::to_string(control) + " " + std::to_string(low) + " " + std::to_string(high));
}

void ScriptedServices::SetProgressPos(ControlHandle control, int position)
{
    std::lock_guard lock(mutex_);
    progress_.push_back(position);
    Log("progress " + std::to_string(position));
    (void)control;
}

int ScriptedServices::RadioState(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    return checkedRadio_ == control ? 1 : 0;
}

void ScriptedServices::CheckRadio(ControlHandle control)
{
    std::lock_guard lock(mutex_);
    checkedRadio_ = control;  // the two radios form one group
    Log("check " + std::to_string(control));
}

int ScriptedServices::MessageBox(const void* owner, const std::string& text,
                                 const std::optional<std::string>& caption, MsgButtons buttons, MessageKind kind)
{
    Box box{owner, text, caption, buttons, kind};
    std::function<void(const Box&)> hook;
    int answer = IDOK;
    {
        std::lock_guard lock(mutex_);
        boxes_.push_back(box);
        Log("box " + text);
        hook = boxHook_;
        // Each box uses up one answer, even an Ok-only box, which returns IDOK regardless. With
        // answers {IDCANCEL, IDOK}, an Ok box followed by an OkCancel box gives IDOK twice.
        if (!boxAnswers_.empty()) {
            answer = boxAnswers_.front();
            boxAnswers_.pop_front();
        }
    }
    // The answer is already taken, so a hook that calls AnswerBoxes affects later boxes, not this
    // one.
    if (hook) hook(box);
    return buttons == MsgButtons::Ok ? IDOK : answer;
}

bool ScriptedServices::OpenFileDialog(const void*, const std::string& filter, const std::string& pattern,
                                      const std::string& defaultExt, const std::string& initialDir,
                                      std::string& path)
{
    std::lock_guard lock(mutex_);
    fileDialogs_.push_back({filter, pattern, defaultExt, initialDir});
    // A cancelled dialog is still recorded and leaves path untouched. Unlike box answers, the file
    // answer is not consumed and serves every later dialog until replaced.
    if (!fileAnswer_) return false;
    path = *fileAnswer_;
    return true;
}

std::string ScriptedServices::CurrentDirectory()
{
    std::lock_guard lock(mutex_);
    return currentDir_;
}

ThreadHandle ScriptedServices::StartThread(std::function<void()> routine)
{
    // Counted from the request on, not from when the new thread is first
    // scheduled, so that no count misses a thread that is about to run.
    const int now = ++running_;
    int seen = maxRunning_.load();
    // Raises the maximum without losing a concurrent raise: a failed exchange reloads seen, and
    // the loop ends once the stored value is at least now. With now 2 and seen 1 it stores 2; if
    // another thread stored 3 meanwhile, it stops.
    while (now > seen && !maxRunning_.compare_exchange_weak(seen, now)) {
    }
    const ThreadHandle thread = threads_.Start([this, routine = std::move(routine)] {
        routine();
        --running_;
    });
    std::lock_guard lock(mutex_);
    // The routine never ran to take its count back, so it is undone here.
    if (thread == kNoThread) --running_;
    else unreleased_.insert(thread);
    return thread;
}

void ScriptedServices::WaitForThread(ThreadHandle thread)
{
    // Waits in 5 ms slices until the thread has ended. Nothing needs pumping meanwhile, as control
    // changes and posted work are carried out on the calling thread.
    while (!threads_.WaitFor(thread, std::chrono::milliseconds(5))) {
    }
}

void ScriptedServices::ReleaseThread(ThreadHandle thread)
{
    {
        std::lock_guard lock(mutex_);
        unreleased_.erase(thread);
    }
    threads_.Release(thread);
}

void ScriptedServices::Sleep(std::uint32_t milliseconds)
{
    // Adds the time asked for, not the time really spent: at scale 0.01, a 500 ms sleep adds 500
    // and lasts about 5 ms.
    slept_ += milliseconds;
    const double scale = sleepScale_;
    // Even an "instant" sleep yields, so that a waiting loop lets others run.
    if (scale <= 0.0) std::this_thread::yield();
    else std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds * scale));
}

std::uint64_t ScriptedServices::TickCountMs()
{
    const double scale = sleepScale_;
    // With instant sleeps the clock moves only through Sleep, so a loop that sleeps until a
    // deadline still reaches it. Returning here also avoids dividing by zero below; otherwise 5
    // real ms at scale 0.01 count as 500.
    if (scale <= 0.0) return slept_;
    return static_cast<std::uint64_t>(static_cast<double>(WindowServices::TickCountMs()) / scale);
}

void ScriptedServices::DebugOutput(const std::string& text)
{
    std::lock_guard lock(mutex_);
    debug_.push_back(text);
}

void ScriptedServices::PostToUiThread(std::function<void()> work) { work(); }
