#include "system/OpenablePath.h"

#include "system/Utf8Path.h"

std::filesystem::path OpenablePath(std::string_view utf8) { return PathFromUtf8(utf8); }
