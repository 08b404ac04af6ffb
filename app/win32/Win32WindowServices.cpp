/*
 * Carries requests from whichever thread makes them to the dialog's controls, boxes and threads.
 * Control changes and questions pass through queue_, which WakeMessage or a UI-thread
 * WaitForThread empties; work from PostToUiThread sits in work_, which such a wait leaves alone.
 * The window handles are used without a lock because only the UI thread reads them, while the
 * atomic radio mirror answers other threads. Attach must come first; after Detach a late control
 * change finds no window.
 */
#include "app/win32/Win32WindowServices.h"

#include <commctrl.h>
#include <process.h>

#include <future>
#include <memory>
#include <vector>

#include "system/win32/WideText.h"
#include "app/win32/PostCall.h"
#include "ui/AccessKeys.h"
#include "app/win32/OwnedBoxes.h"
#include "app/win32/RadioTabStop.h"

namespace {

unsigned __stdcall RunRoutine(void* routine)
{
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(routine));
    (*owned)();
    return 0;
}

HANDLE HandleOf(ThreadHandle thread) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(thread)); }

// The result note has the ID -1, which a control keeps as 0xFFFF or -1.
ControlHandle ControlIdOf(HWND control)
{
    const int id = ::GetDlgCtrlID(control);
    return id == 0xFFFF ? IDC_RESULT : id;
}

}  // namespace

Win32WindowServices::Win32WindowServices()
{
    // Both entries are made before another thread can call in; afterwards only the atomic values
    // change, so RadioState can search the map without a lock.
    radioChecked_[IDC_WIRED] = 0;
    radioChecked_[IDC_WIRELESS] = 0;
}

Win32WindowServices::~Win32WindowServices() = default;

void Win32WindowServices::Attach(HWND dialog)
{
    dialog_ = dialog;
    controls_.clear();
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
        controls_[ControlIdOf(child)] = child;
    MarkAccessKeys(dialog);  // the template's own captions (the Chinese radios keep theirs)
    RefreshRadioMirror();
    queue_.Attach(dialog);
    workWindow_ = dialog;
}

void Win32WindowServices::Detach()
{
    queue_.Attach(nullptr);
    // Cleared before work_ is emptied, so that a later PostToUiThread returns early instead of
    // filling it again.
    workWindow_ = nullptr;
    {
        std::lock_guard lock(workMutex_);
        work_.clear();  // posted for a window that is gone
    }
    dialog_ = nullptr;
    controls_.clear();
}

void Win32WindowServices::RefreshRadioMirror()
{
    if (dialog_ != nullptr) TabStopOnCheckedRadio(dialog_, IDC_WIRED, IDC_WIRELESS);
    for (auto& [id, mirror] : radioChecked_) {
        const HWND radio = Control(id);
        mirror = radio != nullptr && ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    }
}

void Win32WindowServices::ChangeOnUiThread(std::function<void()> change)
{
    // A change made on the UI thread is in effect on return, ahead of changes other threads still
    // have queued.
    if (queue_.OnUiThread())
        change();
    else
        queue_.Post(std::move(change));
}

template <typename Ask>
auto Win32WindowServices::AskOnUiThread(Ask ask) -> decltype(ask())
{
    // Posting from the UI thread would leave it waiting for an answer that only it can give.
    if (queue_.OnUiThread()) return ask();
    std::promise<decltype(ask())> answer;
    // Capturing by reference works because this frame stays until the answer arrives. The UI
    // thread can give it even inside WaitForThread, which runs this queue, so a worker being
    // waited for can still show a box.
    queue_.Post([&] { answer.set_value(ask()); });
    return answer.get_future().get();
}

HWND Win32WindowServices::Control(ControlHandle control) const
{
    if (control == kDialogItself) return dialog_;
    const auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : it->second;
}

std::atomic<int>* Win32WindowServices::RadioMirror(ControlHandle control)
{
    const auto it = radioChecked_.find(control);
    return it == radioChecked_.end() ? nullptr : &it->second;
}

void Win32WindowServices::EnableControl(ControlHandle control, int enable)
{
    ChangeOnUiThread([this, control, enable] {
        // Looked up when the change runs, not when it is posted, because the dialog may have been
        // detached in between.
        if (HWND window = Control(control)) ::EnableWindow(window, enable != 0 ? TRUE : FALSE);
    });
}

void Win32WindowServices::SetControlText(ControlHandle control, const std::string& text)
{
    // Converted and copied on the calling thread, since `text` may be gone by the time a posted
    // change runs.
    ChangeOnUiThread([this, control, shown = WideFromUtf8(WithAccessKey(control, text))] {
        // The bar, which has the focus during an update, tells the stage:
        // from the same text, in the same step, before the line shows it.
        if (control == IDC_STATUS) barDescription_.Set(Control(IDC_PROGRESS), shown);
        if (HWND window = Control(control)) ::SetWindowTextW(window, shown.c_str());
        if (control == IDC_UPDATE_OFFERED) ShowOfferedButton(!shown.empty());
    });
}

// The offer's button is there while it has a text: then the update button
// keeps the left half of its place and the offer takes the right.
void Win32WindowServices::ShowOfferedButton(bool shown)
{
    const HWND update = Control(IDC_UPDATE);
    const HWND offered = Control(IDC_UPDATE_OFFERED);
    if (update == nullptr || offered == nullptr) return;
    RECT updateRect{}, offeredRect{};
    ::GetWindowRect(update, &updateRect);
    ::GetWindowRect(offered, &offeredRect);
    // Measured on the first call, before any narrowing; 0 means not yet measured. With a full
    // width of 200 and an offer 95 wide, showing sets 95 and hiding restores 200, however often
    // the text changes.
    if (updateFullWidth_ == 0) updateFullWidth_ = updateRect.right - updateRect.left;
    const int width = shown ? offeredRect.right - offeredRect.left : updateFullWidth_;
    ::SetWindowPos(update, nullptr, 0, 0, width, updateRect.bottom - updateRect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(offered, shown ? SW_SHOWNA : SW_HIDE);
}

void Win32WindowServices::HideControl(ControlHandle control)
{
    ChangeOnUiThread([this, control] {
        if (HWND window = Control(control)) ::ShowWindow(window, SW_HIDE);
    });
}

void Win32WindowServices::SetProgressRange(ControlHandle control, int low, int high)
{
    ChangeOnUiThread([this, control, low, high] {
        if (HWND bar = Control(control)) ::SendMessageW(bar, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
    });
}

void Win32WindowServices::SetProgressPos(ControlHandle control, int position)
{
    ChangeOnUiThread([this, control, position] {
        if (HWND bar = Control(control)) ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    });
}

int Win32WindowServices::RadioState(ControlHandle control)
{
    // Controls other than the two radios read as 0. After CheckRadio from another thread the old
    // state is read until the posted change has run.
    std::atomic<int>* mirror = RadioMirror(control);
    return mirror != nullptr ? mirror->load() : 0;
}

void Win32WindowServices::CheckRadio(ControlHandle control)
{
    ChangeOnUiThread([this, control] {
        if (dialog_ == nullptr || Control(control) == nullptr) return;
        ::CheckRadioButton(dialog_, IDC_WIRED, IDC_WIRELESS, control);
        RefreshRadioMirror();
    });
}

int Win32WindowServices::MessageBox(const void*, const std::string& text, const std::optional<std::string>& caption,
                                    MsgButtons buttons, MessageKind kind)
{
    return AskOnUiThread([&] {
        const std::wstring title = caption ? WideFromUtf8(*caption) : ApplicationName();
        return ShowMessageBox(dialog_, WideFromUtf8(text), title, buttons, kind);
    });
}

// The filter arrives as the file-type name with its pattern shown
// ("File type(*.dat)"), which is what the dialog's list shows.
bool Win32WindowServices::OpenFileDialog(const void*, const std::string& filter, const std::string& pattern,
                                         const std::string& defaultExt, const std::string& initialDir,
                                         std::string& path)
{
    return AskOnUiThread([&] {
        // `path` is written only when a file was chosen; after a cancel the caller's value stands.
        std::wstring chosen;
        if (!ChooseFileToOpen(dialog_, FileDialogFilter(WideFromUtf8(filter), WideFromUtf8(pattern)),
                              WideFromUtf8(defaultExt), WideFromUtf8(initialDir), chosen))
            return false;
        path = Utf8FromWide(chosen);
        return true;
    });
}

std::string Win32WindowServices::CurrentDirectory()
{
    // With no buffer the call returns the size including the terminator, the second call the
    // length without it: for C:\fw 6, then 5. A length of `size` or more means the directory
    // became longer in between, and the result is empty.
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::vector<wchar_t> buffer(size);
    const DWORD length = ::GetCurrentDirectoryW(size, buffer.data());
    return length == 0 || length >= size ? std::string() : Utf8FromWide({buffer.data(), length});
}

std::uint16_t Win32WindowServices::UserUiLanguage() { return ::GetUserDefaultUILanguage(); }

ThreadHandle Win32WindowServices::StartThread(std::function<void()> routine)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(routine));
    const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, RunRoutine, owned.get(), 0, nullptr);
    if (thread == 0) return kNoThread;
    // The new thread may already have run and deleted the routine; release only forgets the
    // pointer without touching it.
    owned.release();  // the thread deletes it
    return static_cast<ThreadHandle>(thread);
}

void Win32WindowServices::WaitForThread(ThreadHandle thread)
{
    if (thread == kNoThread) return;
    if (!queue_.OnUiThread()) {
        ::WaitForSingleObject(HandleOf(thread), INFINITE);
        return;
    }
    // The thread comes first because the lowest signalled index is reported: when both are
    // signalled the wait ends, after one last run of the queue.
    const HANDLE wakers[2] = {HandleOf(thread), queue_.PendingEvent()};
    for (;;) {
        const DWORD woken = ::WaitForMultipleObjects(2, wakers, FALSE, INFINITE);
        queue_.RunQueued();  // after the end too: what the thread posted just before it
        if (woken != WAIT_OBJECT_0 + 1) return;  // ended, or a handle that cannot be waited for
    }
}

void Win32WindowServices::ReleaseThread(ThreadHandle thread)
{
    if (thread != kNoThread) ::CloseHandle(HandleOf(thread));
}

void Win32WindowServices::PostToUiThread(std::function<void()> work)
{
    const HWND window = workWindow_.load();
    if (window == nullptr) return;
    {
        std::lock_guard lock(workMutex_);
        // Queued before the wake-up is posted, so that the handler finds it.
        work_.push_back(std::move(work));
    }
    // Not posted (a full queue): the work stays queued for the next wake-up.
    if (!PostWakeUp(window, WorkMessage)) workWakeLost_ = true;
}

void Win32WindowServices::RunPostedChanges()
{
    queue_.RunQueued();
    if (workWakeLost_.exchange(false)) RunPostedWork();
}

void Win32WindowServices::RunPostedWork()
{
    if (queue_.TakeLostWake()) queue_.RunQueued();
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(workMutex_);
            if (work_.empty()) return;
            work = std::move(work_.front());
            work_.pop_front();
        }
        // Runs outside the lock and already removed from the deque, so work that calls
        // PostToUiThread does not block on the mutex, and what it adds runs in this same loop.
        work();
    }
}

void Win32WindowServices::Sleep(std::uint32_t milliseconds) { ::Sleep(milliseconds); }

// The 64-bit count does not wrap after about 49.7 days as the 32-bit one does.
std::uint64_t Win32WindowServices::TickCountMs() { return ::GetTickCount64(); }

void Win32WindowServices::DebugOutput(const std::string& text) { ::OutputDebugStringW(WideFromUtf8(text).c_str()); }
