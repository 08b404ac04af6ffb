#include "records/FolderFiles.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <chrono>

#include "hid/win32/SystemErrorText.h"
#include "records/win32/WideFileCalls.h"
#include "system/win32/WideText.h"

namespace {

// FILETIME counts 100 ns from 1601; the file clock's time is taken from
// the system clock's, which counts from 1970.
std::filesystem::file_time_type FileTime(const FILETIME& time)
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    constexpr std::int64_t From1601To1970 = 116'444'736'000'000'000;
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime);
    const std::chrono::sys_time<Ticks> system{Ticks(ticks - From1601To1970)};
    return std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(
        std::chrono::file_clock::from_sys(system));
}

std::uintmax_t FileSize(DWORD high, DWORD low) { return (std::uintmax_t{high} << 32) | low; }

// A plain file: no folder, no device, no link or junction (a reparse point
// that names another file). A file whose reparse point is of another kind
// (a cloud placeholder, a deduplicated file) is still the file itself.
bool IsPlainFile(const WIN32_FIND_DATAW& found)
{
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return false;
    // With FILE_ATTRIBUTE_REPARSE_POINT, dwReserved0 holds the reparse tag.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
           !IsReparseTagNameSurrogate(found.dwReserved0);
}

// The attributes and size of what the link at `path` leads to.
bool FollowLink(const std::string& path, DWORD& attributes, std::uintmax_t& size, std::string& error)
{
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too, to be told apart.
    const HANDLE target = ::CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION facts{};
    const bool known = target != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(target, &facts);
    const DWORD failure = ::GetLastError();
    if (target != INVALID_HANDLE_VALUE) ::CloseHandle(target);
    if (!known) {
        const bool missing = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
        error = missing ? "no such file" : SystemErrorText(failure);
        return false;
    }
    attributes = facts.dwFileAttributes;
    size = FileSize(facts.nFileSizeHigh, facts.nFileSizeLow);
    return true;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    if (folder.empty()) return entries;
    std::wstring pattern = WidePath(folder);
    while (!pattern.empty() && (pattern.back() == L'\\' || pattern.back() == L'/')) pattern.pop_back();
    pattern += L"\\*";
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const bool plain = IsPlainFile(found);
        entries.push_back({Utf8FromWide(found.cFileName), plain,
                           plain ? FileSize(found.nFileSizeHigh, found.nFileSizeLow) : 0,
                           plain ? FileTime(found.ftLastWriteTime) : std::filesystem::file_time_type{}});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}

bool RegularFileSize(const std::string& path, std::uintmax_t& size, std::string& error)
{
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &facts)) {
        const DWORD failure = ::GetLastError();
        const bool missing = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ||
                             failure == ERROR_INVALID_NAME || failure == ERROR_BAD_NETPATH;
        error = missing ? "no such file" : SystemErrorText(failure);
        return false;
    }
    DWORD attributes = facts.dwFileAttributes;
    size = FileSize(facts.nFileSizeHigh, facts.nFileSizeLow);
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && !FollowLink(path, attributes, size, error)) return false;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        error = "not a regular file";
        return false;
    }
    return true;
}

std::FILE* OpenToRead(const std::string& path, std::string& error)
{
    // Shared for reading and writing, as the C library's fopen shares.
    const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = SystemErrorText(::GetLastError());
        return nullptr;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        error = "too many files open";
        return nullptr;
    }
    std::FILE* file = ::_fdopen(descriptor, "rb");
    if (file == nullptr) {
        ::_close(descriptor);  // closes the handle too
        error = "too many files open";
    }
    return file;
}
