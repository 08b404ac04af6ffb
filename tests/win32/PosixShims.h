#pragma once
// Windows test builds only (included into every test source by the build):
// the POSIX calls of the shared test fixtures that mingw lacks, so that
// the same tests run on both systems. flock is a real lock (LockFileEx), and
// the file stays open in its holder, which alone keeps a "not shared" open
// from succeeding on Windows.
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8

// Makes a new directory from a pattern ending in XXXXXX; the pattern, or
// nullptr when none could be made.
char* mkdtemp(char* pattern);

// Locks or unlocks the whole file behind a C runtime descriptor; 0 on success.
int flock(int fd, int operation);

// Sets or removes an environment variable (through _putenv_s); 0 on success.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
