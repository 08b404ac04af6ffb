#include "records/linux/StoreCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int RenameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}
int StatFile(const char* path, struct stat* status) { return ::stat(path, status); }

}  // namespace

const StoreCalls& SystemStoreCalls()
{
    static const StoreCalls calls{OpenFile, ::write, ::fsync, ::close, RenameNoReplace,
                                  ::link,   ::unlink, StatFile, ::geteuid};
    return calls;
}

StoreCalls& RecordStoreCalls()
{
    static StoreCalls calls = SystemStoreCalls();
    return calls;
}
