#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/ThreadTable.h"
#include "ui/WindowServices.h"

// Window services for tests: records every call, answers message boxes and
// the file dialog from a script, and can make sleeps instant.
class ScriptedServices : public WindowServices {
public:
    struct Box {
        const void* owner;
        std::string text;
        std::optional<std::string> caption;
        MsgButtons buttons;
        MessageKind kind;
    };
    struct FileDialogCall {
        std::string filter, pattern, defaultExt, initialDir;
    };

    ScriptedServices();
    ~ScriptedServices() override;

    // --- the script ---
    void AnswerBoxes(std::deque<int> answers);          // then IDOK for the rest
    void AnswerFileDialog(std::optional<std::string> path);  // nullopt = cancel
    void SetLanguage(std::uint16_t language) { language_ = language; }
    void SetCurrentDirectory(std::string dir) { currentDir_ = std::move(dir); }
    // Sleeps last `scale` times what they ask (0 = instant), to run with an
    // emulator whose clock is scaled the same way.
    void SetSleepScale(double scale) { sleepScale_ = scale; }
    // Called (outside the lock) on every message box, before it is answered.
    void OnBox(std::function<void(const Box&)> hook);
    // Called (outside the lock, on the caller's thread) after every control
    // is enabled or disabled: a test can click in exactly there.
    void OnEnable(std::function<void(ControlHandle control, int enable)> hook);

    // --- what was recorded ---
    std::vector<Box> Boxes();
    std::vector<std::string> BoxTexts();
    std::vector<int> ProgressPositions();
    std::vector<std::string> Events();  // every control change, in order
    std::vector<std::string> DebugLines();
    std::vector<FileDialogCall> FileDialogs();
    bool Enabled(ControlHandle control);
    bool Hidden(ControlHandle control);
    std::string Text(ControlHandle control);
    std::uint64_t SleptMs() const { return slept_; }
    void ClearRecords();

    // Waits for every thread started through these services.
    void JoinAll() { threads_.JoinAll(); }

    // --- WindowServices ---
    void EnableControl(ControlHandle control, int enable) override;
    void SetControlText(ControlHandle control, const std::string& text) override;
    void HideControl(ControlHandle control) override;
    void SetProgressRange(ControlHandle control, int low, int high) override;
    void SetProgressPos(ControlHandle control, int position) override;
    int RadioState(ControlHandle control) override;
    void CheckRadio(ControlHandle control) override;
    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override;
    bool OpenFileDialog(const void* owner, const std::string& filter, const std::string& pattern,
                        const std::string& defaultExt, const std::string& initialDir,
                        std::string& path) override;
    std::string CurrentDirectory() override;
    std::uint16_t UserUiLanguage() override { return language_; }
    ThreadHandle StartThread(std::function<void()> routine) override;
    void WaitForThread(ThreadHandle thread) override;
    void ReleaseThread(ThreadHandle thread) override;
    // Runs the work at once, on the caller's thread.
    void PostToUiThread(std::function<void()> work) override;
    void Sleep(std::uint32_t milliseconds) override;
    // Scaled like the sleeps; with instant sleeps, the time slept so far.
    std::uint64_t TickCountMs() override;
    void DebugOutput(const std::string& text) override;

    // Threads asked for and not ended yet, for "never more than one poll thread".
    int RunningThreads() const { return running_; }
    int MaxRunningThreads() const { return maxRunning_; }
    // Handles started and not released yet: a handle overwritten and lost stays here.
    std::size_t UnreleasedThreads();

private:
    void Log(std::string event);

    std::mutex mutex_;
    std::deque<int> boxAnswers_;
    std::optional<std::string> fileAnswer_;
    std::function<void(const Box&)> boxHook_;
    std::function<void(ControlHandle, int)> enableHook_;
    std::atomic<std::uint16_t> language_{kLangEnglishUS};
    std::string currentDir_ = "/tmp";
    std::atomic<double> sleepScale_{0.0};
    std::atomic<std::uint64_t> slept_{0};

    std::vector<Box> boxes_;
    std::vector<int> progress_;
    std::vector<std::string> events_;
    std::vector<std::string> debug_;
    std::vector<FileDialogCall> fileDialogs_;
    std::map<ControlHandle, bool> enabled_;
    std::set<ControlHandle> hidden_;
    std::map<ControlHandle, std::string> texts_;
    ControlHandle checkedRadio_ = 0;

    std::atomic<int> running_{0};
    std::atomic<int> maxRunning_{0};
    std::set<ThreadHandle> unreleased_;
    ThreadTable threads_;
};
