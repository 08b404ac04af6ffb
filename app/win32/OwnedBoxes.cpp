/*
 * Wraps the system's message box and open-file dialog so that callers see plain strings and
 * two-way answers. Both calls block until the user is done, and a call that Windows fails reads
 * the same as a cancel. Names and filters are built here too, with buffers sized for long paths.
 */
#include "app/win32/OwnedBoxes.h"

#include <commdlg.h>

#include "app/win32/CaptionFitting.h"

#include <vector>

namespace {

// Paths may be longer than MAX_PATH; 32767 is the longest Windows knows.
constexpr DWORD LongestPath = 32768;

}  // namespace

std::wstring ApplicationName()
{
    std::vector<wchar_t> buffer(LongestPath);
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), LongestPath);
    std::wstring name(buffer.data(), length);
    const std::size_t slash = name.find_last_of(L"\\/");
    // The folder goes first, so a dot in a folder name is not taken for the extension:
    // "C:\v1.2\tool.exe" becomes "tool.exe", then "tool".
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    // A leading dot is kept: ".tool" stays whole instead of becoming empty.
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    return name;
}

UINT BoxIcon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Question: return MB_ICONQUESTION;
    case MessageKind::Information: return MB_ICONINFORMATION;
    case MessageKind::Warning: break;
    }
    return MB_ICONWARNING;
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, MsgButtons buttons,
                   MessageKind kind)
{
    // The remaining choice makes Cancel the default button, so Enter alone does not confirm.
    const UINT buttonType = buttons == MsgButtons::Ok         ? MB_OK
                            : buttons == MsgButtons::OkCancel ? MB_OKCANCEL
                                                              : MB_OKCANCEL | MB_DEFBUTTON2;
    const UINT type = buttonType | BoxIcon(kind);
    // Named so that it lives until the box has closed; a temporary would unhook before the box
    // opened.
    const CaptionFitting fitting(caption);
    const int answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), type);
    // MessageBoxW returns 0 on failure, which counts as Cancel.
    return answer == IDOK ? IDOK : IDCANCEL;
}

std::wstring FileDialogFilter(const std::wstring& name, const std::wstring& pattern)
{
    std::wstring filter = name;
    filter += L'\0';
    filter += pattern;
    filter += L'\0';
    return filter;  // c_str() adds the last NUL
}

bool ChooseFileToOpen(HWND owner, const std::wstring& filter, const std::wstring& defaultExt,
                      const std::wstring& initialDir, std::wstring& path)
{
    std::vector<wchar_t> chosen(LongestPath, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen.data();
    dialog.nMaxFile = LongestPath;
    dialog.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    const bool wildcard = defaultExt.find_first_of(L"*?") != std::wstring::npos;
    dialog.lpstrDefExt = defaultExt.empty() || wildcard ? nullptr : defaultExt.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // On false, `path` keeps its old value.
    if (!::GetOpenFileNameW(&dialog)) return false;
    path = chosen.data();
    return true;
}
