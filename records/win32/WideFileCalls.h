#pragma once
#include <windows.h>

#include <string>

// What the store's Win32 file calls share.

// The system's own words for `error`, without the line end it adds.
std::string SystemReason(DWORD error);

// `path` (UTF-8) as the wide calls take it, in the long-path form when it
// is too long for them otherwise.
std::wstring WidePath(const std::string& path);
