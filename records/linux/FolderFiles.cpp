/*
 * Lists a folder, looks up a file's size and opens a file for reading. File system errors come
 * back as a shorter list, or as a false or null result with the reason in `error`.
 */
#include "records/FolderFiles.h"

#include <cerrno>
#include <cstring>

#include "system/Utf8Path.h"

namespace fs = std::filesystem;

std::vector<FolderEntry> ListFolder(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    std::error_code code;
    // A folder that cannot be opened gives an empty list, and an error midway keeps the entries
    // read so far.
    for (fs::directory_iterator it(PathFromUtf8(folder), code), end; !code && it != end; it.increment(code)) {
        FolderEntry entry{Utf8FromPath(it->path().filename()), false, 0, {}};
        std::error_code entryCode;
        // A link is nothing the store made: never taken for a file.
        entry.regularFile = !it->is_symlink(entryCode) && it->is_regular_file(entryCode);
        if (entry.regularFile) {
            entry.size = it->file_size(entryCode);
            entry.modified = it->last_write_time(entryCode);
        }
        // A folder or link stays in the list with size 0; an entry whose last query failed is left
        // out.
        if (!entryCode) entries.push_back(std::move(entry));
    }
    return entries;
}

bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error)
{
    const fs::path name = PathFromUtf8(path);
    std::error_code code;
    // This check follows links, so a link to a file passes here although ListFolder does not count
    // it as one.
    if (!fs::is_regular_file(name, code)) {
        error = code || !fs::exists(name, code) ? "no such file" : "not a regular file";
        return false;
    }
    size = fs::file_size(name, code);
    if (code) error = code.message();
    return !code;
}

std::FILE* OpenToRead(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) error = std::strerror(errno);
    return file;
}
