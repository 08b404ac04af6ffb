#pragma once
// Opening files by UTF-8 name for ::read, ::write and ::close, per system.
#include <string>

// Opens `path` for reading, never waiting (Linux: O_NONBLOCK, which a
// regular file ignores); -1 with errno set when it cannot.
int OpenForReading(const std::string& path);

// Creates `path` for writing, or empties it when it exists and `overwrite`;
// without `overwrite` an existing file is never touched. -1 with errno set
// when it cannot.
int OpenForWriting(const std::string& path, bool overwrite);
