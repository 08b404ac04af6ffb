#pragma once
// <windows.h> for the Win32 window. It defines IDOK, IDCANCEL and
// MessageBox as macros, which would rename the window services' own IDOK,
// IDCANCEL and MessageBox: so the services' header comes first, and the
// MessageBox macro goes. Files in this folder include this, never
// <windows.h> directly.
#include "ui/WindowServices.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef MessageBox
