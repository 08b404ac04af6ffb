/*
 * Makes a path from UTF-8: widened to UTF-16, then long-path form.
 */
#include "system/OpenablePath.h"

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

std::filesystem::path OpenablePath(std::string_view utf8)
{
    return std::filesystem::path(LongPathForm(WideFromUtf8(utf8)));
}
