#include "records/win32/WideFileCalls.h"

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

std::string SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length == 0 ? "error " + std::to_string(error) : Utf8FromWide(std::wstring_view(text, length));
    if (text != nullptr) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

std::wstring WidePath(const std::string& path) { return LongPathForm(WideFromUtf8(path)); }
