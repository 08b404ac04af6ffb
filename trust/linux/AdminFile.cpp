/*
 * Reads files and judges folders that only one trusted owner may change. WritableByOthers holds
 * the rule on owner and mode; FolderOpenToOthers applies it to a folder and its parent,
 * ReadAdminFile to the opened file before reading it. An empty reason means the rule holds.
 */
#include "trust/linux/AdminFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

std::string WritableByOthers(const struct stat& status, unsigned trustedOwner)
{
    if (status.st_uid != trustedOwner) return "owned by user " + std::to_string(status.st_uid) + ", not by root";
    // Mode 0644 passes, 0664 does not.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "writable by group or others";
    return {};
}

std::string FolderOpenToOthers(const std::string& folder, unsigned trustedOwner)
{
    const std::filesystem::path path(folder);
    for (const std::filesystem::path& dir : {path, path.parent_path()}) {
        struct stat status {};
        // lstat does not follow links, so a symbolic link to a folder is reported as not a folder.
        if (lstat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return dir.string() + ": not a folder";
        if (const std::string why = WritableByOthers(status, trustedOwner); !why.empty())
            return dir.string() + ": " + why;
    }
    return {};
}

std::optional<std::string> ReadAdminFile(const std::string& path, unsigned trustedOwner, std::size_t limit,
                                         std::string& why, bool* missing)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (missing != nullptr) *missing = errno == ENOENT;
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    std::optional<std::string> text;
    // The attributes come from the descriptor, so they belong to the file that is read even if the
    // path is replaced meanwhile.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = "not a regular file";
    } else if (why = WritableByOthers(status, trustedOwner); why.empty()) {
        if (static_cast<std::size_t>(status.st_size) > limit) {
            why = "larger than " + std::to_string(limit) + " bytes";
        } else {
            std::string content(static_cast<std::size_t>(status.st_size), '\0');
            const ssize_t got = read(fd, content.data(), content.size());
            if (got < 0) why = std::strerror(errno);
            else text = content.substr(0, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return text;
}
