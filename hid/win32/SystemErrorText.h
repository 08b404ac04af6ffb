#pragma once
// Windows only: a GetLastError code as the system words it.
#include <windows.h>

#include <string>

// "The device is not connected. (error 1167)": the system's message, in
// English where Windows has it, else in its own language; the number always.
std::string SystemErrorText(DWORD code);
