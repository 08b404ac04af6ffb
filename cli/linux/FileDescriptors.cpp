#include "cli/FileDescriptors.h"

#include <fcntl.h>

// Without waiting: a FIFO put in the file's place would hold a plain open.
int OpenForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

int OpenForWriting(const std::string& path, bool overwrite)
{
    // Without overwrite, O_EXCL makes an existing file an error.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0644);
}
