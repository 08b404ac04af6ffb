/*
 * Turns a UTF-8 path into UTF-16 before the long-path step, which measures and rewrites wide
 * characters.
 */
#include "records/win32/WideFileCalls.h"

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

std::wstring WidePath(const std::string& path) { return LongPathForm(WideFromUtf8(path)); }
