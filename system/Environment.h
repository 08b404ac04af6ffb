#pragma once
// An environment variable's value as UTF-8; empty when unset. Windows keeps
// the environment in UTF-16 and a narrow getenv gives it in the ANSI code
// page, which cannot hold most names (a Chinese folder on an English
// Windows): there it is read wide.
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "system/win32/WideText.h"
#endif

inline std::string EnvironmentText(const char* name)
{
#ifdef _WIN32
    const std::wstring wideName = WideFromUtf8(name);
    const DWORD size = ::GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    if (length == 0 || length >= size) return {};
    value.resize(length);
    return Utf8FromWide(value);
#else
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
#endif
}
