#include "trust/win32/AdminOnly.h"

#include <sddl.h>

#include <atomic>
#include <memory>
#include <cstring>

namespace {

std::atomic<SecurityInfoCall> g_securityInfo{::GetSecurityInfo};

// Rights that let a holder change what the folder or file holds (write a
// file; add a file or a folder to a folder; delete or rename it or what it
// holds) or who may.
constexpr ACCESS_MASK WriteRights = FILE_WRITE_DATA | FILE_ADD_FILE | FILE_APPEND_DATA | FILE_ADD_SUBDIRECTORY |
                                    FILE_WRITE_EA | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER |
                                    GENERIC_WRITE | GENERIC_ALL;

// What one entry of an access list allows, and to whom.
struct Grant {
    ACCESS_MASK mask = 0;
    PSID sid = nullptr;
};

// The entry's SID at `offset`, when it lies whole inside the entry.
PSID SidAt(const ACE_HEADER* header, std::size_t offset)
{
    if (offset + 8 > header->AceSize) return nullptr;  // a SID's fixed part
    auto* sid = const_cast<BYTE*>(reinterpret_cast<const BYTE*>(header) + offset);
    if (!::IsValidSid(sid) || offset + ::GetLengthSid(sid) > header->AceSize) return nullptr;
    return sid;
}

enum class EntryKind { Allows, AllowsNothing, Unknown };

// Reads an entry of any kind: the plain and callback entries carry the SID
// after the mask; the object entries after their flags and the GUIDs the
// flags say are there. Denying entries allow nothing (leaving them out can
// only refuse more).
EntryKind ReadEntry(const ACE_HEADER* header, Grant& grant)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(header);
    std::size_t sidOffset = 0;
    switch (header->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
        sidOffset = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
        break;
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE: {
        if (header->AceSize < sizeof(ACE_HEADER) + 2 * sizeof(DWORD)) return EntryKind::Unknown;
        DWORD flags = 0;
        std::memcpy(&flags, bytes + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK), sizeof flags);
        sidOffset = sizeof(ACE_HEADER) + 2 * sizeof(DWORD);
        if ((flags & ACE_OBJECT_TYPE_PRESENT) != 0) sidOffset += sizeof(GUID);
        if ((flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0) sidOffset += sizeof(GUID);
        break;
    }
    case ACCESS_DENIED_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
        return EntryKind::AllowsNothing;
    default:
        return EntryKind::Unknown;
    }
    if (header->AceSize < sizeof(ACE_HEADER) + sizeof(ACCESS_MASK)) return EntryKind::Unknown;
    std::memcpy(&grant.mask, bytes + sizeof(ACE_HEADER), sizeof grant.mask);
    grant.sid = SidAt(header, sidOffset);
    return grant.sid != nullptr ? EntryKind::Allows : EntryKind::Unknown;
}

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

SecurityInfoCall ReplaceSecurityInfoCall(SecurityInfoCall call) { return g_securityInfo.exchange(call); }

std::string WhoElseCanWrite(PSID owner, const ACL* dacl, bool currentUser)
{
    if (owner == nullptr || !IsAdministrative(owner, currentUser)) {
        return "owned by " + (owner != nullptr ? SidText(owner) : std::string("nobody")) + ", not by the administrators";
    }
    if (dacl == nullptr) return "it has no access list: everyone can write it";
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(const_cast<ACL*>(dacl), i, reinterpret_cast<LPVOID*>(&header))) {
            return "its access list cannot be read";
        }
        // An entry only for what is made inside later: those are checked themselves.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        Grant grant;
        switch (ReadEntry(header, grant)) {
        case EntryKind::AllowsNothing:
            continue;
        case EntryKind::Unknown:
            return "its access list holds an entry of a kind this program does not know (type " +
                   std::to_string(header->AceType) + ")";
        case EntryKind::Allows:
            break;
        }
        if ((grant.mask & WriteRights) != 0 && !IsAdministrative(grant.sid, currentUser)) {
            return "writable by " + SidText(grant.sid);
        }
    }
    return {};
}

std::string WhoElseCanWrite(HANDLE handle, bool currentUser)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (g_securityInfo.load()(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "its access list cannot be read";
    }
    const std::unique_ptr<void, decltype(&LocalFree)> hold(descriptor, &LocalFree);
    return WhoElseCanWrite(owner, dacl, currentUser);
}
