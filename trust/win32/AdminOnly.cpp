/*
 * Reads a path's owner and access list in one call and names the first account found that could
 * change it and is not administrative. The owner is judged before the entries, and both go through
 * the same test. That test compares SIDs, so localized account names do not matter, and a
 * comparison that cannot be made counts as not administrative.
 */
#include "trust/win32/AdminOnly.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <memory>

namespace {

// Rights that let a holder change what the folder or file holds or who may.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD | DELETE |
                                    WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

bool IsTrustedInstaller(PSID sid)
{
    PSID installer = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
        return false;
    }
    const bool same = EqualSid(sid, installer);
    LocalFree(installer);
    return same;
}

bool IsCurrentUser(PSID sid)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    // The TOKEN_USER is followed by the SID it points to, so the buffer has room for the largest
    // one.
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool same = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
                      EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    CloseHandle(token);
    return same;
}

bool IsAdministrative(PSID sid, bool currentUser)
{
    return IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid) ||
           IsTrustedInstaller(sid) || (currentUser && IsCurrentUser(sid));
}

std::string SidText(PSID sid)
{
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "an unknown account";
    std::string result = text;
    LocalFree(text);
    return result;
}

}  // namespace

std::string WhoElseCanWrite(const std::wstring& path, bool currentUser)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "its access list cannot be read";
    }
    // `owner` and `dacl` point into this allocation, so it must outlive every use of them.
    const std::unique_ptr<void, decltype(&LocalFree)> hold(descriptor, &LocalFree);
    // An owner can rewrite the access list whatever its entries say.
    if (owner == nullptr || !IsAdministrative(owner, currentUser)) {
        return "owned by " + (owner != nullptr ? SidText(owner) : std::string("nobody")) + ", not by the administrators";
    }
    // A null list grants everyone full access; an empty one grants nothing and passes the loop.
    if (dacl == nullptr) return "it has no access list: everyone can write it";
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<LPVOID*>(&header))) continue;
        // Inherit-only entries apply to children, not to this object; deny entries only take
        // rights away.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        PSID sid = &ace->SidStart;
        // Read and execute (0x1200A9) shares no bit with WriteRights and passes; Modify (0x1301BF)
        // contains FILE_WRITE_DATA (0x2) and is reported.
        if ((ace->Mask & WriteRights) != 0 && !IsAdministrative(sid, currentUser)) {
            return "writable by " + SidText(sid);
        }
    }
    return {};
}
