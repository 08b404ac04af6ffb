// Windows: the firmware file is opened not shared (share mode 0), so nobody
// can write, rename or delete it while it is open, and opening fails while
// another program has it open. The header is the one LockedFile of Linux;
// its descriptor here is a C runtime descriptor that owns the Windows handle.
#include "image/LockedFile.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <string>

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

namespace {

// The system's words for `error`, without the line break it ends with.
std::string SystemErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(error) : Utf8FromWide(words);
}

HANDLE OpenNotShared(const std::string& path, bool& heldByAnother, std::string& error)
{
    const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(path)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = ::GetLastError();
        // A scanner, a sync client, the indexer or a preview has it open.
        heldByAnother = why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION;
        error = heldByAnother ? "another program has it open" : SystemErrorText(why);
        return file;
    }
    // Only a regular file on a disk: no device, pipe or console.
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (regular) return file;
    ::CloseHandle(file);
    error = "not a regular file";
    return INVALID_HANDLE_VALUE;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

LockedFile::LockedFile(const std::string& path)
{
    const HANDLE file = OpenNotShared(path, heldByAnother_, openError_);
    if (file == INVALID_HANDLE_VALUE) return;
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd_ >= 0) return;
    ::CloseHandle(file);
    openError_ = "no file descriptor left";
}

LockedFile::~LockedFile()
{
    if (fd_ >= 0) ::_close(fd_);  // closes the handle, and others may open the file again
}

std::uint64_t LockedFile::Length() const
{
    LARGE_INTEGER size{};
    if (fd_ < 0 || !::GetFileSizeEx(HandleOf(fd_), &size)) return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool LockedFile::ReadAt(std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) const
{
    if (fd_ < 0) return false;
    std::uint32_t done = 0;
    while (done < size) {
        // A read at an offset, without moving a shared file pointer.
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset + done);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(HandleOf(fd_), dest + done, size - done, &got, &at) || got == 0) return false;
        done += got;
    }
    return true;
}
