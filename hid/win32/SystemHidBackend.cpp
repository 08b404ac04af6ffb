/*
 * Hands the caller sole ownership of a new Win32 backend.
 */
#include "hid/SystemHidBackend.h"

#include "hid/win32/Win32HidBackend.h"

std::unique_ptr<HidBackend> MakeSystemHidBackend() { return std::make_unique<Win32HidBackend>(); }
