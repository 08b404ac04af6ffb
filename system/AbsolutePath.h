#pragma once
#include <string>

// `path` (UTF-8) made absolute against the current directory; `path`
// itself when that cannot be done. The build picks the file for the system:
// on Windows the wide calls, since the narrow ones take the ANSI code page.
std::string AbsolutePath(const std::string& path);
