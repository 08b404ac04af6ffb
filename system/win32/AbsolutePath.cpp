#include "system/AbsolutePath.h"

#include <windows.h>

#include "system/win32/WideText.h"

std::string AbsolutePath(const std::string& path)
{
    const std::wstring wide = WideFromUtf8(path);
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring absolute(size, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), size, absolute.data(), nullptr);
    if (length == 0 || length >= size) return path;
    absolute.resize(length);
    return Utf8FromWide(absolute);
}
