#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/MessageKind.h"
#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "texts/UiLanguage.h"

// Buttons of a message box and the answers it gives.
// OkCancelDefaultCancel: Enter answers Cancel, for a question whose safe
// answer is No.
enum class MsgButtons { Ok, OkCancel, OkCancelDefaultCancel };
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The window and system operations the tool's logic uses. Five
// implementations: the Qt window (QtWindowServices), the Win32 window
// (Win32WindowServices), the terminal (TerminalServices, which `replay`'s
// ReplayServices extends), the benchmark's (BenchServices) and a scripted
// fake for tests (ScriptedServices). Two layers pass calls on to another
// implementation: ForwardingServices, and the update records'
// RecordingServices over it. Unless said otherwise every operation may be
// called from any thread.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Control changes. `control` is a dialog control ID; SetControlText also
    // takes kDialogItself for the window title.
    virtual void EnableControl(ControlHandle control, int enable) = 0;
    virtual void SetControlText(ControlHandle control, const std::string& text) = 0;
    virtual void HideControl(ControlHandle control) = 0;
    virtual void SetProgressRange(ControlHandle control, int low, int high) = 0;
    virtual void SetProgressPos(ControlHandle control, int position) = 0;
    virtual int RadioState(ControlHandle control) = 0;  // nonzero when checked
    virtual void CheckRadio(ControlHandle control) = 0;

    // A modal box owned by `owner` (the dialog). Without a caption the box
    // shows the application's name. Blocks the caller until answered;
    // returns IDOK or IDCANCEL (closing the box answers IDCANCEL). `kind`
    // chooses the box's icon.
    virtual int MessageBox(const void* owner, const std::string& text,
                           const std::optional<std::string>& caption, MsgButtons buttons,
                           MessageKind kind) = 0;

    // The open-file dialog. `filter` is the file-type name with its pattern
    // shown, e.g. "File type(*.dat)"; `pattern` what it matches ("*.dat").
    // Returns true and the full path when the user chose a file.
    virtual bool OpenFileDialog(const void* owner, const std::string& filter,
                                const std::string& pattern, const std::string& defaultExt,
                                const std::string& initialDir, std::string& path) = 0;

    virtual std::string CurrentDirectory() = 0;
    virtual std::uint16_t UserUiLanguage() = 0;

    // Threads. StartThread runs `routine` at once on a new thread;
    // WaitForThread returns once it has ended (on the UI thread it still
    // carries out other threads' control changes, but takes no user input);
    // ReleaseThread lets go of the handle without affecting the thread.
    virtual ThreadHandle StartThread(std::function<void()> routine) = 0;
    virtual void WaitForThread(ThreadHandle thread) = 0;
    virtual void ReleaseThread(ThreadHandle thread) = 0;

    // Runs `work` on the UI thread, after what is queued there already,
    // without waiting for it; from the UI thread too it runs later, never
    // inside the call or inside a WaitForThread. Front ends without a UI
    // thread of their own (the terminal, tests) may run it at once on the
    // calling thread. Work posted after the window is gone never runs.
    virtual void PostToUiThread(std::function<void()> work) = 0;

    virtual void Sleep(std::uint32_t milliseconds) = 0;

    // A monotonic clock in milliseconds that runs at the pace Sleep keeps,
    // for waits bounded in time rather than in tries.
    virtual std::uint64_t TickCountMs()
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    virtual void DebugOutput(const std::string& text) = 0;
};
