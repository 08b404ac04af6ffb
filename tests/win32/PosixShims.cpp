/*
 * Implements the few POSIX calls declared in the header on top of the C runtime and Win32, turning
 * their results into the POSIX convention of 0 or -1, or a null pointer for mkdtemp.
 */
#include "tests/win32/PosixShims.h"

#include <windows.h>

#include <direct.h>
#include <io.h>

#include <cstdlib>
#include <cstring>
#include <random>

char* mkdtemp(char* pattern)
{
    const std::size_t length = std::strlen(pattern);
    // The length is tested first, so the pointer does not go before the start of a short pattern.
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) return nullptr;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Taking 1 off sizeof leaves out the terminator. A name that cannot be made, for example
        // because it exists, is replaced by another, up to 100 times.
        for (std::size_t i = length - 6; i < length; ++i) pattern[i] = letters[random() % (sizeof letters - 1)];
        if (::_mkdir(pattern) == 0) return pattern;
    }
    return nullptr;
}

int flock(int fd, int operation)
{
    const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (file == INVALID_HANDLE_VALUE) return -1;
    // A zero offset with both length halves at MAXDWORD covers the file whatever its size.
    OVERLAPPED whole{};
    if ((operation & LOCK_UN) != 0) return ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : -1;
    // Without LOCK_EX the lock is shared; without LOCK_NB the call waits.
    DWORD flags = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if ((operation & LOCK_NB) != 0) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : -1;
}

int setenv(const char* name, const char* value, int overwrite)
{
    if (overwrite == 0 && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

int unsetenv(const char* name)
{
    return _putenv_s(name, "") == 0 ? 0 : -1;  // an empty value removes the variable
}
