#include "trust/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The bytes of the open regular file `fd`, up to one past `limit` (a file
// can grow after fstat); false when a read fails.
bool ReadUpTo(int fd, std::size_t limit, std::string& bytes, int& error)
{
    bytes.assign(limit + 1, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errno;
            return false;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
}

SmallFile ReadOpen(int fd, std::size_t limit, const OpenFileCheck& check)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) return {SmallFileResult::Unreadable, {}, ErrorText(errno)};
    if (!S_ISREG(info.st_mode)) return {SmallFileResult::NotRegular, {}, "not a regular file"};
    if (check) {
        std::string why = check(fd);
        if (!why.empty()) return {SmallFileResult::Refused, {}, std::move(why)};
    }
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if (static_cast<std::uint64_t>(info.st_size) > limit) return {SmallFileResult::TooLarge, {}, tooLarge};
    // A regular file never blocks; the flag goes so that the reads are plain ones.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return {SmallFileResult::Unreadable, {}, ErrorText(errno)};
    SmallFile file{SmallFileResult::Read, {}, {}};
    int error = 0;
    if (!ReadUpTo(fd, limit, file.bytes, error)) return {SmallFileResult::Unreadable, {}, ErrorText(error)};
    if (file.bytes.size() > limit) return {SmallFileResult::TooLarge, {}, tooLarge};
    return file;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit, const OpenFileCheck& check)
{
    // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {error == ENOENT ? SmallFileResult::Missing : SmallFileResult::Unreadable, {}, ErrorText(error)};
    }
    SmallFile file = ReadOpen(fd, limit, check);
    close(fd);
    return file;
}
