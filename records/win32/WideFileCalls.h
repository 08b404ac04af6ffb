#pragma once
#include <windows.h>

#include <string>

// What the store's Win32 file calls share.

// `path` (UTF-8) as the wide calls take it, in the long-path form when it
// is too long for them otherwise.
std::wstring WidePath(const std::string& path);
