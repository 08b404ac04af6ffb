// The key folder on Windows: under %ProgramData%, which lets every user add
// a folder of their own, so every folder from the key folder up to it must
// be the administrators' alone, and so must each key file. Each is judged
// through the handle it is then read through; the folders stay open, not
// shared for deleting, while the keys are read, so that none of them can be
// renamed or swapped in between.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"
#include "trust/SmallFile.h"
#include "trust/TrustLocations.h"
#include "trust/TrustedKeys.h"
#include "trust/win32/AdminOnly.h"

namespace {

constexpr std::size_t MaxKeyFile = 4096;

std::wstring WithoutTrailingSlash(std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// The folders from `keyFolder` up to `top` (without it), the key folder
// first; nothing when the key folder does not lie under `top`.
std::vector<std::wstring> FoldersBelow(const std::wstring& top, const std::wstring& keyFolder)
{
    std::vector<std::wstring> folders;
    for (std::wstring folder = WithoutTrailingSlash(keyFolder);;) {
        const std::size_t slash = folder.find_last_of(L"\\/");
        if (slash == std::wstring::npos || slash + 1 >= folder.size()) return {};
        folders.push_back(folder);
        folder = WithoutTrailingSlash(folder.substr(0, slash + 1));
        if (SamePath(folder, WithoutTrailingSlash(top))) return folders;
    }
}

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using OpenFolder = std::unique_ptr<void, HandleCloser>;

// Opens `folder` itself (never what a link or junction points at) for its
// access list, shared for reading and writing but not for deleting: while
// it is open nobody can rename or remove it. Why it may not be trusted, in
// `why`, otherwise.
OpenFolder OpenAdminFolder(const std::wstring& folder, bool currentUser, std::string& why)
{
    const HANDLE handle = ::CreateFileW(LongPathForm(folder).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = "cannot be opened (error " + std::to_string(::GetLastError()) + ")";
        return nullptr;
    }
    OpenFolder open(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        why = "not a folder";
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        why = "a link or junction, not a folder";
    } else {
        why = WhoElseCanWrite(handle, currentUser);
    }
    return why.empty() ? std::move(open) : nullptr;
}

// The names of the *.pub files in `folder`, sorted.
std::vector<std::wstring> KeyNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(LongPathForm(folder + L"\\*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, L".pub") == 0) names.push_back(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::vector<KeyFile> ReadKeyFolder(const TrustLocations& locations, std::vector<std::string>& warnings)
{
    const std::wstring keyFolder = WithoutTrailingSlash(WideFromUtf8(locations.keyFolder));
    const DWORD attributes = ::GetFileAttributesW(LongPathForm(keyFolder).c_str());
    if (locations.keyFolder.empty() || attributes == INVALID_FILE_ATTRIBUTES) return {};
    const std::string ignored = ", so the keys in " + locations.keyFolder + " are ignored";
    const std::vector<std::wstring> folders = FoldersBelow(WideFromUtf8(locations.topFolder), keyFolder);
    if (folders.empty()) {
        warnings.push_back(locations.keyFolder + ": not inside " + locations.topFolder + ignored);
        return {};
    }
    // From the top down: each folder is held open before what it holds is judged.
    std::vector<OpenFolder> held;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        std::string why;
        held.push_back(OpenAdminFolder(*folder, locations.trustCurrentUser, why));
        if (!why.empty()) {
            warnings.push_back(Utf8FromWide(*folder) + ": " + why + ignored);
            return {};
        }
    }
    const OpenFileCheck adminsOnly = [&](std::intptr_t handle) {
        return WhoElseCanWrite(reinterpret_cast<HANDLE>(handle), locations.trustCurrentUser);
    };
    std::vector<KeyFile> files;
    for (const std::wstring& name : KeyNames(keyFolder)) {
        const std::string shown = Utf8FromWide(keyFolder + L"\\" + name);
        SmallFile key = ReadSmallFile(shown, MaxKeyFile, adminsOnly);
        if (key.result == SmallFileResult::Read) files.push_back({shown, std::move(key.bytes)});
        else warnings.push_back(shown + ": " + key.problem + ", key ignored");
    }
    return files;
}
