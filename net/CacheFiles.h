#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Files in the tool's cache folder: the user's own, so plain files, each
// written whole through a temporary file and a rename.

// Creates `folder` (and its parents) for the user alone. False with why.
bool MakeCacheFolder(const std::string& folder, std::string& error);

// The file's bytes; nothing when it is missing, unreadable or longer than `maxBytes`.
std::optional<std::string> ReadCacheFile(const std::string& path, std::uint64_t maxBytes);

// Writes `bytes` to `path` through a temporary file beside it: the file is
// whole or as it was. False with why.
bool WriteCacheFile(const std::string& path, const std::string& bytes, std::string& error);

// Removes the file if it is there.
void RemoveCacheFile(const std::string& path);
