/*
 * Reads a whole file into memory if it holds no more than a given number of bytes, or tells why
 * not as a result with words for the user. The opening, the caller's check and the reading share
 * one handle, so the file that was judged is the file that is read. A failed open is sorted
 * afterwards from its error code and the path's attributes.
 */
#include "trust/SmallFile.h"

#include <windows.h>

#include "hid/win32/SystemErrorText.h"
#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

namespace {

// Why the path named no file that could be opened: nothing there, a folder
// (CreateFileW opens none without backup semantics, and says "access
// denied"), or the system's words.
SmallFile OpenFailure(const std::string& path, DWORD error)
{
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return {SmallFileResult::Missing, {}, SystemErrorText(error)};
    // The first error came in as a parameter, because this call may overwrite the thread's last
    // error.
    const DWORD attributes = ::GetFileAttributesW(LongPathForm(WideFromUtf8(path)).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {SmallFileResult::NotRegular, {}, "not a regular file"};
    return {SmallFileResult::Unreadable, {}, SystemErrorText(error)};
}

SmallFile ReadOpen(HANDLE file, std::size_t limit, const OpenFileCheck& check)
{
    // Only a file on a disk: no pipe, console or device, whose reads can wait.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {SmallFileResult::NotRegular, {}, "not a regular file"};
    }
    if (check) {
        // Asked before any content is read; an empty answer accepts the file.
        std::string why = check(reinterpret_cast<std::intptr_t>(file));
        if (!why.empty()) return {SmallFileResult::Refused, {}, std::move(why)};
    }
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (size > limit) return {SmallFileResult::TooLarge, {}, tooLarge};
    // One byte of room beyond the limit: with 4096 the buffer is 4097, so 4096 bytes read pass and
    // 4097 show a file too large, whatever size was reported.
    SmallFile read{SmallFileResult::Read, std::string(limit + 1, '\0'), {}};
    std::size_t done = 0;
    while (done < read.bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file, read.bytes.data() + done, static_cast<DWORD>(read.bytes.size() - done), &got, nullptr))
            return {SmallFileResult::Unreadable, {}, SystemErrorText(::GetLastError())};
        // A read may bring less than asked; only zero bytes mean the end.
        if (got == 0) break;
        done += got;
    }
    read.bytes.resize(done);
    if (done > limit) return {SmallFileResult::TooLarge, {}, tooLarge};
    return read;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, std::size_t limit, const OpenFileCheck& check)
{
    // GENERIC_READ includes the READ_CONTROL that an access list check needs. Sharing for reading
    // alone keeps others from opening the file to write or delete it meanwhile; if a writer
    // already has it open, this open fails.
    const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(path)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return OpenFailure(path, ::GetLastError());
    SmallFile read = ReadOpen(file, limit, check);
    ::CloseHandle(file);
    return read;
}
