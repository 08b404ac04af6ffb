#pragma once
#include <optional>
#include <string>

#include <sys/stat.h>

// Why nobody but the trusted owner may change a file or folder with these
// attributes; empty when that holds.
std::string WritableByOthers(const struct stat& status, unsigned trustedOwner);

// Why others than the trusted owner could change what `folder` holds (it,
// or the folder above it, that could rename it): "DIR: why"; empty when
// nobody could, and when `folder` is no folder, "DIR: not a folder".
std::string FolderOpenToOthers(const std::string& folder, unsigned trustedOwner);

// The content of the regular file at `path` (at most `limit` bytes), read
// through one descriptor that does not follow a symbolic link, when its
// owner is `trustedOwner` and neither group nor others can write it.
// Nothing, with the reason in `why`, otherwise; `missing` tells a file that
// is not there.
std::optional<std::string> ReadAdminFile(const std::string& path, unsigned trustedOwner, std::size_t limit,
                                         std::string& why, bool* missing = nullptr);
