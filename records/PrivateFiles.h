#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The file calls the record store makes that the standard library cannot
// make safely. A record says what a user's devices did, so its files are
// the owner's alone, and nothing planted in the folder (a link, a file at a
// name the store is about to use) is ever followed or replaced.

// A file made new for writing: creation fails when anything, a link
// included, is already at its name. Owner-only (0600 on Linux; the
// per-user folder's rights on Windows). While it is open, BeingWritten
// tells any process so. Errors name the system's reason.
class PrivateFile {
public:
    PrivateFile() = default;
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    bool Create(const std::string& path, std::string& error);
    bool Write(const void* bytes, std::size_t count, std::string& error);
    // Flushes to the disk and closes: after a crash the file is whole or
    // was never moved into place.
    bool Close(std::string& error);
    bool IsOpen() const { return handle_ != Closed; }

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t handle_ = Closed;  // a descriptor on Linux, a HANDLE on Windows
};

// Makes `path` and its parents; the folder itself is the owner's alone
// (0700 on Linux, also when an older version made it 0755).
bool MakePrivateFolder(const std::string& path, std::string& error);

// True when the folder at `path` belongs to the user running the tool (on
// Windows also: to the owner the user's files get, Administrators for an
// elevated administrator). False with a message naming the folder when
// another account owns it: that account could delete or rename what is in
// it, or when it cannot be told.
bool FolderIsUsers(const std::string& path, std::string& error);

// True while a PrivateFile (of this process or another) has the file at
// `path` open: an update is still writing it.
bool BeingWritten(const std::string& path);

enum class MoveResult {
    Moved,
    NameTaken,  // something is at the target: it was left as it was
    Held,       // another program holds the file for a moment (Windows)
    Failed,
};

// Moves `from` to `to`, never replacing anything at `to`. Once it says
// Moved, the new name is on the disk (Linux: the folder is synced after
// the move; Windows: the move is written through).
MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& error);

// Removes `path`; false when it could not (it may already be gone).
bool RemoveFile(const std::string& path);
