// The wide calls (a narrow name would be read in the ANSI code page), with
// the long-path form past MAX_PATH.
#include "cli/FileDescriptors.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

int OpenForReading(const std::string& path)
{
    return ::_wopen(LongPathForm(WideFromUtf8(path)).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenForWriting(const std::string& path, bool overwrite)
{
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (overwrite ? _O_TRUNC : _O_EXCL);
    return ::_wopen(LongPathForm(WideFromUtf8(path)).c_str(), flags, _S_IREAD | _S_IWRITE);
}
