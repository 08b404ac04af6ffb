// Who owns a records folder: read through a handle to the folder itself
// (never a check by name followed by a use by name), and held against the
// user running the tool.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "hid/win32/SystemErrorText.h"
#include "records/PrivateFiles.h"
#include "records/win32/OwnerCalls.h"
#include "records/win32/WideFileCalls.h"
#include "system/win32/WideText.h"

namespace {

// The token's information of `kind` (TokenUser, TokenOwner); empty when it
// cannot be read.
std::vector<BYTE> TokenFact(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> fact(size);
    if (size == 0 || !::GetTokenInformation(token, kind, fact.data(), size, &size)) fact.clear();
    return fact;
}

// The user's own SID, or the owner the user's new files get (for an
// elevated administrator, Administrators).
bool IsThisUsers(PSID owner)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    const std::vector<BYTE> user = TokenFact(token, TokenUser);
    const std::vector<BYTE> defaultOwner = TokenFact(token, TokenOwner);
    ::CloseHandle(token);
    if (!user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid)) return true;
    return !defaultOwner.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(defaultOwner.data())->Owner);
}

std::string SidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "an unknown account";
    const std::string utf8 = Utf8FromWide(text);
    ::LocalFree(text);
    return utf8;
}

DWORD WINAPI SystemGetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted, PSID* owner,
                                   PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    return ::GetSecurityInfo(object, type, wanted, owner, group, dacl, sacl, descriptor);
}

}  // namespace

OwnerCalls& RecordOwnerCalls()
{
    static OwnerCalls calls{SystemGetSecurityInfo};
    return calls;
}

bool FolderIsUsers(const std::string& path, std::string& error)
{
    // FILE_FLAG_BACKUP_SEMANTICS opens a folder; READ_CONTROL reads its owner.
    const HANDLE folder = ::CreateFileW(WidePath(path).c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        error = "cannot tell who owns " + path + ": " + SystemErrorText(::GetLastError());
        return false;
    }
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = RecordOwnerCalls().getSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                                            &owner, nullptr, nullptr, nullptr, &descriptor);
    ::CloseHandle(folder);
    if (result != ERROR_SUCCESS || owner == nullptr) {
        error = "cannot tell who owns " + path + ": " + SystemErrorText(result);
        if (descriptor != nullptr) ::LocalFree(descriptor);
        return false;
    }
    const bool ours = IsThisUsers(owner);
    if (!ours)
        error = path + " belongs to another account (" + SidText(owner) +
                "), which could delete or rename the records in it";
    ::LocalFree(descriptor);
    return ours;
}
