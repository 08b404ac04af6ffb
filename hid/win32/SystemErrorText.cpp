/*
 * Asks Windows for the message in US English, then with language 0, which leaves the choice to the
 * system, and appends the number. A code without a message gives the number alone, as in "error
 * 1167".
 */
#include "hid/win32/SystemErrorText.h"

#include "system/win32/WideText.h"

namespace {

std::wstring Message(DWORD code, DWORD language)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address through the cast pointer.
    // Placeholders such as %1 stay as they are, since no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // On failure this is empty, which makes the caller try the next language.
    std::wstring message(text != nullptr ? text : L"", length);
    if (text != nullptr) ::LocalFree(text);
    // The system ends its messages with a line break; a trace line must not.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}

}  // namespace

std::string SystemErrorText(DWORD code)
{
    std::wstring message = Message(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (message.empty()) message = Message(code, 0);
    const std::string number = "error " + std::to_string(code);
    if (message.empty()) return number;
    return Utf8FromWide(message) + " (" + number + ")";
}
