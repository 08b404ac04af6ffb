#pragma once
#include "app/win32/WindowsHeaders.h"

#include <string>

// corvane-update.exe, next to the test program, loaded for its resources
// only: the tests read the template, icon and manifest that ship.
HMODULE ShippedResources();

// The directory of the test program, with a trailing backslash.
std::wstring ProgramDirectory();
