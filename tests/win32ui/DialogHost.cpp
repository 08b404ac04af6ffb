/*
 * Makes the dialog and routes its messages to the object through the pointer kept in DWLP_USER.
 * Work that other threads queue in services_ is announced by messages, which Procedure answers by
 * running it on this thread. A test therefore pumps before it looks at the controls.
 */
#include "tests/win32ui/DialogHost.h"

#include <string>

#include "system/win32/WideText.h"
#include "tests/win32ui/ShippedResources.h"
#include "app/win32/ResourceIds.h"

DialogHost::DialogHost()
{
    window_ = ::CreateDialogParamW(ShippedResources(), MAKEINTRESOURCEW(IDD_UPDATE_DIALOG), nullptr, Procedure,
                                   reinterpret_cast<LPARAM>(this));
    if (window_ != nullptr) services_.Attach(window_);
}

DialogHost::~DialogHost()
{
    // Detach comes first, while the handle is still valid; the last pump empties the thread's
    // queue, which outlives this window.
    services_.Detach();
    if (window_ != nullptr) ::DestroyWindow(window_);
    PumpMessages();
}

// The result note's ID -1 is kept as 0xFFFF, which GetDlgItem(-1) misses.
HWND DialogHost::Item(int id) const
{
    for (HWND child = ::GetWindow(window_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Cut to 16 bits, -1 and 65535 are both 0xFFFF and match.
        if ((::GetDlgCtrlID(child) & 0xFFFF) == (id & 0xFFFF)) return child;
    }
    return nullptr;
}

void DialogHost::PumpMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

bool DialogHost::PumpUntil(const std::function<bool()>& done)
{
    const ULONGLONG end = ::GetTickCount64() + 10'000;
    // The wait lasts at most 10 ms, so a `done` made true without any message is still noticed.
    while (!done()) {
        if (::GetTickCount64() > end) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        PumpMessages();
    }
    return true;
}

INT_PTR CALLBACK DialogHost::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<DialogHost*>(::GetWindowLongPtrW(window, DWLP_USER));
    // Messages sent before WM_INITDIALOG find no pointer yet.
    if (self == nullptr) return FALSE;
    if (message == UiThreadQueue::WakeMessage) {
        self->services_.RunPostedChanges();
        return TRUE;
    }
    if (message == Win32WindowServices::WorkMessage) {
        self->services_.RunPostedWork();
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        ++self->clicks_;
        return TRUE;
    }
    return FALSE;
}

std::string TextOf(HWND window)
{
    // One extra place for the terminator: "abc" needs 4, and the resize to the copied count leaves
    // 3.
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}
