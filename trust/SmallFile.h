#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What reading a small file found.
enum class SmallFileResult {
    Read,        // `bytes` holds the whole file
    Missing,     // nothing at the path
    NotRegular,  // a folder, a FIFO, a device, a pipe: never read, never waited on
    TooLarge,    // more bytes than the caller takes
    Refused,     // the caller's check of the open file said no
    Unreadable,  // the system would not open or read it
};

struct SmallFile {
    SmallFileResult result = SmallFileResult::Missing;
    std::string bytes;    // the whole file, when Read
    std::string problem;  // otherwise why not, in words ("not a regular file")
};

// Judges a file just opened, before a byte of it is read: empty to read on,
// otherwise why it is refused. `handle` is what the bytes are then read
// from: the descriptor on Linux, the HANDLE on Windows.
using OpenFileCheck = std::function<std::string(std::intptr_t handle)>;

// Reads the file at `path` (UTF-8; long Windows paths too) whole through one
// open: the open never waits (a FIFO without a writer, a device), anything
// but a regular file is refused before it is read, and so is one of more
// than `limit` bytes. `check`, when given, judges the file through the same
// open before it is read (trust/<platform>/SmallFile.cpp).
SmallFile ReadSmallFile(const std::string& path, std::size_t limit, const OpenFileCheck& check = {});
