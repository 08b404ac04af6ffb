#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Reading the records' folder and the files in it, on each system through
// the calls that reach any path it can hold: on Windows the wide calls on
// the long-path form, so that a folder deeper than MAX_PATH (a long user or
// profile name) keeps, lists and exports its records like any other.

struct FolderEntry {
    std::string name;  // UTF-8, without the folder
    bool regularFile = false;  // a plain file: no folder, device, link or junction
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
};

// What is in `folder`; empty when it cannot be read (not made yet).
std::vector<FolderEntry> ListFolder(const std::string& folder);

// The size of the file at `path`, following a link. False with the reason
// in `error`: "no such file", "not a regular file" or the system's words.
bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error);

// The file at `path` opened to read its bytes; null with the system's
// reason in `error`.
std::FILE* OpenToRead(const std::string& path, std::string& error);
