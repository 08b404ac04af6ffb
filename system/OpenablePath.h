#pragma once
// The one way a file the tool opens by name is named to the C++ library
// (std::fstream, std::filesystem): on Windows the long-path form of the
// UTF-16 name (system/win32/LongPath.h), so that a file deeper than
// MAX_PATH opens like any other; on Linux the UTF-8 bytes as they are.
#include <filesystem>
#include <string_view>

// The path to open for the UTF-8 file name `utf8` (system/<platform>/OpenablePath.cpp).
std::filesystem::path OpenablePath(std::string_view utf8);
