#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "ui/ThreadTable.h"
#include "ui/WindowServices.h"

// Window services for the benchmarks: no window, real sleeps, every box
// answered OK, the file dialog answering one path. Keeps the box texts, so
// that a run can tell whether the update succeeded.
class BenchServices : public WindowServices {
public:
    explicit BenchServices(std::string chosenFile = {}) : chosenFile_(std::move(chosenFile)) {}
    ~BenchServices() override { threads_.JoinAll(); }

    void ChooseFile(std::string path);
    std::vector<std::string> BoxTexts();
    // What every box is answered with (IDOK unless set).
    void AnswerBoxesWith(int answer) { answer_ = answer; }
    // Called with every box's text before it is answered, on the caller's thread.
    void OnBox(std::function<void(const std::string& text)> hook);

    void EnableControl(ControlHandle, int) override {}
    void SetControlText(ControlHandle, const std::string&) override {}
    void HideControl(ControlHandle) override {}
    void SetProgressRange(ControlHandle, int, int) override {}
    void SetProgressPos(ControlHandle, int) override {}
    int RadioState(ControlHandle control) override { return checkedRadio_ == control ? 1 : 0; }
    void CheckRadio(ControlHandle control) override { checkedRadio_ = control; }
    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override;
    bool OpenFileDialog(const void* owner, const std::string& filter, const std::string& pattern,
                        const std::string& defaultExt, const std::string& initialDir, std::string& path) override;
    std::string CurrentDirectory() override { return "/tmp"; }
    std::uint16_t UserUiLanguage() override { return kLangEnglishUS; }
    ThreadHandle StartThread(std::function<void()> routine) override { return threads_.Start(std::move(routine)); }
    void WaitForThread(ThreadHandle thread) override;
    void ReleaseThread(ThreadHandle thread) override { threads_.Release(thread); }
    // Runs the work at once on the posting thread, unless posts are queued
    // for a UI thread of the bench's own (QueuePosts), which RunPosted runs.
    void PostToUiThread(std::function<void()> work) override;
    void Sleep(std::uint32_t milliseconds) override;

    void QueuePosts(bool queue) { queuePosts_ = queue; }
    // Waits at most `limit` for posted work; false when nothing came.
    bool AwaitPosted(std::chrono::milliseconds limit);
    // Runs the work queued so far, on the caller's thread.
    void RunPosted();
    void DebugOutput(const std::string&) override {}

private:
    std::mutex mutex_;
    std::string chosenFile_;
    std::vector<std::string> boxes_;
    std::function<void(const std::string&)> boxHook_;
    std::atomic<ControlHandle> checkedRadio_{0};
    std::atomic<bool> queuePosts_{false};
    std::atomic<int> answer_{IDOK};
    std::condition_variable posted_;
    std::deque<std::function<void()>> work_;
    ThreadTable threads_;
};
