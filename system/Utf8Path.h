#pragma once
// File names travel through the tool as UTF-8 strings. Windows reads a
// narrow file name in the ANSI code page, which cannot hold most names (a
// Chinese folder on an English Windows); a path made from UTF-8 opens the
// same file on every system. On Linux the bytes pass through unchanged.
#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path PathFromUtf8(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}
