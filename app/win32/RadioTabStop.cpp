/*
 * Adjusts a dialog's existing controls in place: captions are read, marked and written back, and
 * the tab stop is moved between two radios by rewriting their style bits.
 */
#include "app/win32/RadioTabStop.h"

#include <string>

#include "system/win32/WideText.h"
#include "ui/AccessKeys.h"

namespace {

void SetTabStop(HWND control, bool tabStop)
{
    const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
    const LONG_PTR wanted = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    if (wanted != style) ::SetWindowLongPtrW(control, GWL_STYLE, wanted);
}

}  // namespace

void MarkAccessKeys(HWND dialog)
{
    for (int id : {IDC_UPDATE, IDC_WIRED, IDC_WIRELESS}) {
        const HWND control = ::GetDlgItem(dialog, id);
        if (control == nullptr) continue;
        // One more character for the NUL that GetWindowTextW writes; the resize then cuts it off,
        // as the returned count leaves it out.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
        ::SetWindowTextW(control, WideFromUtf8(WithAccessKey(id, Utf8FromWide(text))).c_str());
    }
}

void TabStopOnCheckedRadio(HWND dialog, int first, int second)
{
    const HWND one = ::GetDlgItem(dialog, first);
    const HWND other = ::GetDlgItem(dialog, second);
    if (one == nullptr || other == nullptr) return;
    // With neither checked, the first keeps the group's stop.
    const bool secondChecked = ::SendMessageW(other, BM_GETCHECK, 0, 0) == BST_CHECKED &&
                               ::SendMessageW(one, BM_GETCHECK, 0, 0) != BST_CHECKED;
    // Exactly one of the two is given the stop, even if both are checked: the first wins then.
    SetTabStop(one, !secondChecked);
    SetTabStop(other, secondChecked);
}
