#pragma once

// The call that locks an open firmware file: flock(2), unless a test puts
// its own in to see each answer the filesystem can give. Same contract as
// flock: 0, or -1 with errno set. Not on Windows, where the file is opened
// not shared instead of locked.
using FileLockCall = int (*)(int fd, int operation);

// Makes `call` the lock call for every firmware file opened from now on;
// returns the call it replaces. Safe from any thread.
FileLockCall ReplaceFileLockCall(FileLockCall call);
