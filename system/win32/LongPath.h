#pragma once
// Windows only: a path the file calls can open whatever its length. Without
// the long-path setting (off by default, and a manifest alone does not turn
// it on), CreateFileW stops at MAX_PATH characters and CreateDirectoryW at
// MAX_PATH - 12; the "\\?\" form reaches 32,767. That form skips the
// system's clean-up of the name ('/' for '\', "." and ".."), so the path is
// made full first. Short paths, relative ones and device names pass
// unchanged: they open as they always did.
#include <windows.h>

#include <string>
#include <string_view>

// At this length a folder can no longer be made without the prefix.
inline constexpr std::size_t LongPathFrom = MAX_PATH - 12;

inline std::wstring LongPathForm(std::wstring_view path)
{
    const auto isSlash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool prefixed = path.size() >= 4 && isSlash(path[0]) && isSlash(path[1]) &&
                          (path[2] == L'?' || path[2] == L'.') && isSlash(path[3]);
    const bool unc = !prefixed && path.size() > 2 && isSlash(path[0]) && isSlash(path[1]);
    const bool drive = path.size() > 2 && path[1] == L':' && isSlash(path[2]) &&
                       ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (prefixed || path.size() < LongPathFrom || (!unc && !drive)) return std::wstring(path);
    const std::wstring given(path);
    const DWORD size = ::GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return given;
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return given;
    full.resize(length);
    // \\server\share\... becomes \\?\UNC\server\share\...
    return unc ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
}
