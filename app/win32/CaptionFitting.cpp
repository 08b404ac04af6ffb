#include "app/win32/CaptionFitting.h"

namespace {

// One box at a time per thread: the hook lives for one MessageBoxW call.
thread_local HHOOK t_hook = nullptr;
thread_local const std::wstring* t_caption = nullptr;

void WidenToCaption(HWND box)
{
    RECT frame{};
    if (!::GetWindowRect(box, &frame)) return;
    const int width = frame.right - frame.left;
    const int needed = CaptionWindowWidth(box, *t_caption);
    if (needed <= width) return;
    const int grow = needed - width;
    ::SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top, needed, frame.bottom - frame.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // The text, the icon and the buttons move by half of it: they stay centred.
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT place{};
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(HWND_DESKTOP, box, reinterpret_cast<POINT*>(&place), 2);
        ::SetWindowPos(child, nullptr, place.left + grow / 2, place.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK OnBoxActivation(int code, WPARAM wparam, LPARAM lparam)
{
    const HHOOK hook = t_hook;
    if (code == HCBT_ACTIVATE && t_caption != nullptr) {
        WidenToCaption(reinterpret_cast<HWND>(wparam));
        t_caption = nullptr;  // only the box's first activation
    }
    return ::CallNextHookEx(hook, code, wparam, lparam);
}

}  // namespace

int CaptionWindowWidth(HWND window, const std::wstring& caption)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return 0;
    const HFONT font = ::CreateFontIndirectW(&metrics.lfCaptionFont);
    const HDC dc = ::GetDC(window);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE text{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    ::SelectObject(dc, previous);
    ::ReleaseDC(window, dc);
    ::DeleteObject(font);
    const int frame = 2 * (::GetSystemMetrics(SM_CXSIZEFRAME) + ::GetSystemMetrics(SM_CXPADDEDBORDER));
    const int buttons = 2 * metrics.iCaptionWidth + ::GetSystemMetrics(SM_CXSMICON);
    return text.cx + buttons + frame + 24;  // 24: room on both sides of the caption
}

CaptionFitting::CaptionFitting(const std::wstring& caption)
{
    if (t_hook != nullptr) return;  // an outer box on this thread fits its own
    t_caption = &caption;
    hook_ = ::SetWindowsHookExW(WH_CBT, OnBoxActivation, nullptr, ::GetCurrentThreadId());
    t_hook = hook_;
}

CaptionFitting::~CaptionFitting()
{
    if (hook_ == nullptr) return;
    ::UnhookWindowsHookEx(hook_);
    t_hook = nullptr;
    t_caption = nullptr;
}
