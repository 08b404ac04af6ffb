#pragma once
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "cli/ProgressDisplay.h"
#include "ui/ThreadTable.h"
#include "ui/WindowServices.h"

// How the terminal answers what the dialog would ask a person.
struct TerminalSettings {
    std::string chosenFile;     // what the open-file dialog answers (absolute)
    bool assumeYes = false;     // --yes: the confirmation answers OK
    bool canAsk = false;        // stdin is a terminal: ask y/N
    bool progressBar = false;   // stderr is a terminal: draw a bar
    double sleepScale = 1.0;    // pauses last this many times what they ask
    std::uint16_t uiLanguage = kLangEnglishUS;
    // Starts every line of the messages and the progress ("1-4.2: "), when
    // several devices are updated at once.
    std::string label;
};

// WindowServices for the command line. Controls have no look here: the
// message boxes' texts go to stdout as they stand, the progress bar to
// stderr, the radio buttons are plain state, the file dialog answers the
// file named on the command line and the confirmation is answered from
// --yes or a y/N prompt. Every call is thread-safe.
class TerminalServices : public WindowServices {
public:
    explicit TerminalServices(TerminalSettings settings);
    ~TerminalServices() override;

    // Ends an open progress line (call before printing after an update).
    void EndProgressLine();

    void EnableControl(ControlHandle, int) override {}
    // The dialog's status line goes with the progress.
    void SetControlText(ControlHandle control, const std::string& text) override;
    void HideControl(ControlHandle) override {}
    void SetProgressRange(ControlHandle, int, int) override {}
    void SetProgressPos(ControlHandle control, int position) override;
    int RadioState(ControlHandle control) override;
    void CheckRadio(ControlHandle control) override;
    int MessageBox(const void* owner, const std::string& text, const std::optional<std::string>& caption,
                   MsgButtons buttons, MessageKind kind) override;
    bool OpenFileDialog(const void* owner, const std::string& filter, const std::string& pattern,
                        const std::string& defaultExt, const std::string& initialDir,
                        std::string& path) override;
    std::string CurrentDirectory() override;
    std::uint16_t UserUiLanguage() override { return settings_.uiLanguage; }
    ThreadHandle StartThread(std::function<void()> routine) override;
    void WaitForThread(ThreadHandle thread) override;
    void ReleaseThread(ThreadHandle thread) override;
    // No UI thread of its own: the work runs at once, on the caller's thread.
    void PostToUiThread(std::function<void()> work) override { work(); }
    void Sleep(std::uint32_t milliseconds) override;
    std::uint64_t TickCountMs() override;
    void DebugOutput(const std::string& text) override;

private:
    int AnswerConfirmation();
    void PrintLocked(std::FILE* stream, const std::string& text);

    const TerminalSettings settings_;
    std::mutex outputMutex_;  // messages from the worker and the main thread never interleave
    ProgressDisplay progress_;
    std::atomic<ControlHandle> checkedRadio_{0};
    ThreadTable threads_;
};
