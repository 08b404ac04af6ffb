#pragma once
#include "app/win32/WindowsHeaders.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <map>

#include "app/win32/ControlDescription.h"
#include "app/win32/UiThreadQueue.h"

// The window services on Win32. Any thread may call them; the controls are
// touched only on the UI thread (the thread that made this object).
//
// From another thread, control changes are posted to the UI thread and
// never block the caller: the dialog logic calls them while holding a lock
// the UI thread may itself be waiting for. RadioState reads a mirror of the
// radios kept on the UI thread, so it never blocks either. Only the message
// box and the file dialog block the calling thread, until the user answers.
// Threads are Windows threads; a ThreadHandle is their HANDLE.
class Win32WindowServices : public WindowServices {
public:
    Win32WindowServices();
    ~Win32WindowServices() override;
    Win32WindowServices(const Win32WindowServices&) = delete;
    Win32WindowServices& operator=(const Win32WindowServices&) = delete;

    // Gives the services the dialog, which owns the boxes, and reads its
    // controls' IDs. On the UI thread, before any other thread calls in.
    void Attach(HWND dialog);
    // The dialog is going: posted changes no longer reach it.
    void Detach();
    // The window procedure's part: runs the changes posted so far (on
    // UiThreadQueue::WakeMessage), and reads the radios anew after a click.
    // Each of these two also runs the other's work whose wake-up could not
    // be posted.
    void RunPostedChanges();
    // The window procedure's part for PostToUiThread (on WorkMessage).
    void RunPostedWork();
    // The private message that tells the dialog to run posted work. Kept
    // apart from the control changes, which a WaitForThread also runs.
    static constexpr UINT WorkMessage = WM_APP + 0x33;
    void RefreshRadioMirror();
    // The bar's description, which follows the status line: a test may
    // watch how it is set.
    ControlDescription& BarDescription() { return barDescription_; }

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
    // GetUserDefaultUILanguage: 0x0804 selects the Chinese texts.
    std::uint16_t UserUiLanguage() override;
    ThreadHandle StartThread(std::function<void()> routine) override;
    // On the UI thread the wait wakes for the thread's end and for every
    // change posted meanwhile, and carries those out; once the thread has
    // ended it runs what is still queued, so none of its changes lands
    // after the wait. It pumps no window messages: no user input is taken.
    void WaitForThread(ThreadHandle thread) override;
    void ReleaseThread(ThreadHandle thread) override;
    void PostToUiThread(std::function<void()> work) override;
    void Sleep(std::uint32_t milliseconds) override;
    std::uint64_t TickCountMs() override;
    void DebugOutput(const std::string& text) override;

private:
    // Runs `change` now on the UI thread, else posts it there.
    void ChangeOnUiThread(std::function<void()> change);
    // Runs `ask` on the UI thread and waits for its answer.
    template <typename Ask>
    auto AskOnUiThread(Ask ask) -> decltype(ask());
    HWND Control(ControlHandle control) const;
    void ShowOfferedButton(bool shown);
    int updateFullWidth_ = 0;  // the update button's width while no offer is shown (UI thread)
    std::atomic<int>* RadioMirror(ControlHandle control);

    UiThreadQueue queue_;
    std::atomic<HWND> workWindow_{nullptr};  // where WorkMessage goes; null once the dialog is gone
    std::atomic<bool> workWakeLost_{false};  // a WorkMessage could not be posted
    std::mutex workMutex_;
    std::deque<std::function<void()>> work_;
    HWND dialog_ = nullptr;
    std::map<ControlHandle, HWND> controls_;
    std::map<ControlHandle, std::atomic<int>> radioChecked_;  // keys fixed by the constructor
    ControlDescription barDescription_;  // UI thread only
};
