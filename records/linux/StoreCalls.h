#pragma once
#include <sys/stat.h>
#include <sys/types.h>

// The system calls the record store makes on Linux, in one table: a test
// may put calls of its own in to watch their order (a record must reach the
// disk before its name does, and its name before the store says it kept
// it) or to answer for the system (a folder another account owns).
struct StoreCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* bytes, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    // renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE)
    int (*renameNoReplace)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*stat)(const char* path, struct stat* status);
    uid_t (*geteuid)();
};

// The table the store calls through; the system's own calls unless a test
// changed them (and put them back).
StoreCalls& RecordStoreCalls();
// The system's own calls.
const StoreCalls& SystemStoreCalls();
