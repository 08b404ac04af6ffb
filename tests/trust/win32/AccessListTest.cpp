// Who may change the trusted keys on Windows, judged from owners and access
// lists. Wine keeps no access lists the way Windows does, so the lists here
// are made by hand, entry by entry as Windows lays them out, and handed to
// the check through its GetSecurityInfo seam; the folders and files are
// real, and the check finds each one's list through the handle it opened.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/win32/WideText.h"
#include "tests/support/TempFolder.h"
#include "tests/trust/TrustFixtures.h"
#include "trust/FirmwareTrust.h"
#include "trust/win32/AdminOnly.h"

namespace {

const wchar_t* const System = L"S-1-5-18";
const wchar_t* const Administrators = L"S-1-5-32-544";
const wchar_t* const TrustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
const wchar_t* const Users = L"S-1-5-32-545";
const wchar_t* const Everyone = L"S-1-1-0";
const wchar_t* const SomeUser = L"S-1-5-21-1-2-3-1001";

constexpr ACCESS_MASK ReadAndRun = 0x1200A9;  // what Users get in an administrators' folder

std::vector<BYTE> SidBytes(const wchar_t* text)
{
    PSID sid = nullptr;
    if (!::ConvertStringSidToSidW(text, &sid)) return {};
    const auto* bytes = static_cast<const BYTE*>(sid);
    std::vector<BYTE> copy(bytes, bytes + ::GetLengthSid(sid));
    ::LocalFree(sid);
    return copy;
}

// One entry of an access list, of any kind.
struct Entry {
    BYTE type = ACCESS_ALLOWED_ACE_TYPE;
    ACCESS_MASK mask = 0;
    const wchar_t* sid = Users;
    BYTE flags = 0;              // INHERIT_ONLY_ACE, ...
    DWORD objectFlags = 0;       // object entries: which GUIDs follow
    std::size_t callbackData = 0;  // callback entries: bytes of condition after the SID
};

bool IsObjectEntry(BYTE type)
{
    return type == ACCESS_ALLOWED_OBJECT_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE ||
           type == ACCESS_DENIED_OBJECT_ACE_TYPE;
}

// The entry's bytes: header, mask, [object flags and GUIDs], SID, [callback data].
std::vector<BYTE> EntryBytes(const Entry& e)
{
    std::vector<BYTE> bytes(sizeof(ACE_HEADER));
    const auto append = [&](const void* data, std::size_t size) {
        const auto* from = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), from, from + size);
    };
    append(&e.mask, sizeof e.mask);
    if (IsObjectEntry(e.type)) {
        append(&e.objectFlags, sizeof e.objectFlags);
        const GUID guid{0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
        if ((e.objectFlags & ACE_OBJECT_TYPE_PRESENT) != 0) append(&guid, sizeof guid);
        if ((e.objectFlags & ACE_INHERITED_OBJECT_TYPE_PRESENT) != 0) append(&guid, sizeof guid);
    }
    const std::vector<BYTE> sid = SidBytes(e.sid);
    append(sid.data(), sid.size());
    bytes.insert(bytes.end(), e.callbackData, 0xA5);
    bytes.resize((bytes.size() + 3) & ~std::size_t{3});
    ACE_HEADER header{e.type, e.flags, static_cast<WORD>(bytes.size())};
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

std::vector<BYTE> AclBytes(const std::vector<Entry>& entries)
{
    std::vector<BYTE> bytes(sizeof(ACL));
    for (const Entry& e : entries) {
        const std::vector<BYTE> entry = EntryBytes(e);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    ACL acl{ACL_REVISION_DS, 0, static_cast<WORD>(bytes.size()), static_cast<WORD>(entries.size()), 0};
    std::memcpy(bytes.data(), &acl, sizeof acl);
    return bytes;
}

// An owner and an access list; `noList` for a null DACL (everyone may do anything).
struct Security {
    const wchar_t* owner = Administrators;
    std::vector<Entry> entries;
    bool noList = false;
};

// The administrators' own: what the installer makes.
Security AdminsOnly()
{
    return {Administrators,
            {{ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, System},
             {ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, Administrators},
             {ACCESS_ALLOWED_ACE_TYPE, ReadAndRun, Users}}};
}

Security With(Entry extra, const wchar_t* owner = Administrators)
{
    Security security = AdminsOnly();
    security.owner = owner;
    security.entries.push_back(extra);
    return security;
}

std::string Judge(const Security& s)
{
    const std::vector<BYTE> owner = SidBytes(s.owner);
    std::vector<BYTE> acl = AclBytes(s.entries);
    return WhoElseCanWrite(const_cast<BYTE*>(owner.data()), s.noList ? nullptr : reinterpret_cast<ACL*>(acl.data()),
                           false);
}

}  // namespace

TEST(AccessList, OnlyTheAdministratorsMayWriteAddDeleteOrRename)
{
    const std::string users = "writable by S-1-5-32-545";
    const struct Case {
        const char* name;
        Security security;
        std::string why;
    } cases[] = {
        {"SYSTEM, Administrators full; Users read", AdminsOnly(), ""},
        {"owned by SYSTEM", With({ACCESS_ALLOWED_ACE_TYPE, ReadAndRun, Everyone}, System), ""},
        {"owned by TrustedInstaller, which may write",
         With({ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, TrustedInstaller}, TrustedInstaller), ""},
        {"owned by a user", With({ACCESS_ALLOWED_ACE_TYPE, ReadAndRun, Users}, SomeUser),
         "owned by S-1-5-21-1-2-3-1001, not by the administrators"},
        {"Users may add a file (write data)", With({ACCESS_ALLOWED_ACE_TYPE, FILE_ADD_FILE}), users},
        {"Users may add a folder (append data)", With({ACCESS_ALLOWED_ACE_TYPE, FILE_ADD_SUBDIRECTORY}), users},
        {"Users may delete what it holds", With({ACCESS_ALLOWED_ACE_TYPE, FILE_DELETE_CHILD}), users},
        {"Users may delete or rename it", With({ACCESS_ALLOWED_ACE_TYPE, DELETE}), users},
        {"Users may change its access list", With({ACCESS_ALLOWED_ACE_TYPE, WRITE_DAC}), users},
        {"Users may take it", With({ACCESS_ALLOWED_ACE_TYPE, WRITE_OWNER}), users},
        {"Users: generic write", With({ACCESS_ALLOWED_ACE_TYPE, GENERIC_WRITE}), users},
        {"Users: generic all", With({ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL}), users},
        {"Users may change attributes only", With({ACCESS_ALLOWED_ACE_TYPE, FILE_WRITE_ATTRIBUTES}), ""},
        {"Everyone full, for what is made inside later only",
         With({ACCESS_ALLOWED_ACE_TYPE, FILE_ALL_ACCESS, Everyone, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                                                                        INHERIT_ONLY_ACE}),
         ""},
        {"Users denied everything", With({ACCESS_DENIED_ACE_TYPE, FILE_ALL_ACCESS}), ""},
        {"a callback entry lets Users write",
         With({ACCESS_ALLOWED_CALLBACK_ACE_TYPE, FILE_ADD_FILE, Users, 0, 0, 12}), users},
        {"an object entry lets Everyone delete, no GUIDs",
         With({ACCESS_ALLOWED_OBJECT_ACE_TYPE, DELETE, Everyone}), "writable by S-1-1-0"},
        {"an object entry with both GUIDs lets Users write",
         With({ACCESS_ALLOWED_OBJECT_ACE_TYPE, FILE_WRITE_DATA, Users, 0,
               ACE_OBJECT_TYPE_PRESENT | ACE_INHERITED_OBJECT_TYPE_PRESENT}),
         users},
        {"a callback object entry with one GUID lets a user change the list",
         With({ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE, WRITE_DAC, SomeUser, 0, ACE_INHERITED_OBJECT_TYPE_PRESENT, 8}),
         "writable by S-1-5-21-1-2-3-1001"},
        {"an entry of an old kind (compound)", With({ACCESS_ALLOWED_COMPOUND_ACE_TYPE, ReadAndRun}),
         "its access list holds an entry of a kind this program does not know (type 4)"},
        {"no access list at all", {Administrators, {}, true}, "it has no access list: everyone can write it"},
    };
    for (const Case& c : cases) EXPECT_EQ(Judge(c.security), c.why) << c.name;
}

namespace {

// The seam: each object's owner and list by the last part of its name, the
// administrators' own for any other.
std::map<std::wstring, Security> g_security;

std::wstring LastPart(HANDLE handle)
{
    wchar_t path[4096];
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path, 4096, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= 4096) return {};
    const std::wstring whole(path, length);
    return whole.substr(whole.find_last_of(L"\\/") + 1);
}

DWORD WINAPI PlayedSecurityInfo(HANDLE handle, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID* owner, PSID*, PACL* dacl,
                                PACL*, PSECURITY_DESCRIPTOR* descriptor)
{
    const auto found = g_security.find(LastPart(handle));
    const Security security = found != g_security.end() ? found->second : AdminsOnly();
    const std::vector<BYTE> sid = SidBytes(security.owner);
    const std::vector<BYTE> acl = AclBytes(security.entries);
    // One block, as GetSecurityInfo gives it: freed whole with LocalFree.
    auto* block = static_cast<BYTE*>(::LocalAlloc(LMEM_FIXED, sid.size() + acl.size()));
    std::memcpy(block, sid.data(), sid.size());
    std::memcpy(block + sid.size(), acl.data(), acl.size());
    *owner = block;
    *dacl = security.noList ? nullptr : reinterpret_cast<PACL>(block + sid.size());
    *descriptor = block;
    return ERROR_SUCCESS;
}

class KeyFolderAccess : public ::testing::Test {
protected:
    void SetUp() override { previous_ = ReplaceSecurityInfoCall(PlayedSecurityInfo); }
    void TearDown() override
    {
        ReplaceSecurityInfoCall(previous_);
        g_security.clear();
    }

    SecurityInfoCall previous_ = nullptr;
};

}  // namespace

// A user who made a folder on the way first, or may write one, could swap
// the key folder or its keys: the keys there are not trusted. Each row
// gives one object a list of its own.
TEST_F(KeyFolderAccess, EveryFolderFromTheKeysUpToTheTopAndEachKeyIsTheAdministratorsAlone)
{
    const struct Case {
        const char* name;
        const wchar_t* object;  // "" for none: all the administrators' own
        Security security;
        const char* warned;  // the object named in the warning, "" for none
        std::string why;
    } cases[] = {
        {"all the administrators' own", L"", {}, "", ""},
        {"the folder above the keys made by a user", L"trust", With({}, SomeUser), "trust",
         "owned by S-1-5-21-1-2-3-1001, not by the administrators"},
        {"the folder above the keys open to Users", L"trust", With({ACCESS_ALLOWED_ACE_TYPE, FILE_ADD_SUBDIRECTORY}),
         "trust", "writable by S-1-5-32-545"},
        {"the key folder lets Users add a file through a callback entry", L"trusted-keys",
         With({ACCESS_ALLOWED_CALLBACK_ACE_TYPE, FILE_ADD_FILE, Users, 0, 0, 4}), "trusted-keys",
         "writable by S-1-5-32-545"},
        {"a key file Everyone may change", L"maker.pub", With({ACCESS_ALLOWED_OBJECT_ACE_TYPE, WRITE_DAC, Everyone}),
         "maker.pub", "writable by S-1-1-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        TestTrustRoot root(folder.Path("trust"));
        root.AddKey("maker.pub", ReadFixture("maker.pub"));
        g_security.clear();
        if (*c.object != L'\0') g_security[c.object] = c.security;
        const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
        if (*c.warned == '\0') {
            EXPECT_EQ(trust.keys.size(), 1u);
            EXPECT_TRUE(trust.warnings.empty()) << ::testing::PrintToString(trust.warnings);
            continue;
        }
        EXPECT_TRUE(trust.keys.empty());
        const std::string keyFolder = root.Locations().keyFolder;
        const std::string expected =
            std::string(c.warned) == "maker.pub"
                ? keyFolder + "\\maker.pub: " + c.why + ", key ignored"
                : (std::string(c.warned) == "trust" ? folder.Path("trust") : keyFolder) + ": " + c.why +
                      ", so the keys in " + keyFolder + " are ignored";
        EXPECT_EQ(trust.warnings, std::vector<std::string>{expected});
    }
}

// A key folder anywhere but under the top folder is nobody's to trust.
TEST_F(KeyFolderAccess, AKeyFolderOutsideTheTopFolderIsIgnored)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.AddKey("maker.pub", ReadFixture("maker.pub"));
    TrustLocations elsewhere = root.Locations();
    elsewhere.topFolder = "C:\\ProgramData";
    const FirmwareTrust trust = LoadFirmwareTrust(elsewhere);
    EXPECT_TRUE(trust.keys.empty());
    EXPECT_EQ(trust.warnings, std::vector<std::string>{elsewhere.keyFolder + ": not inside C:\\ProgramData, so the keys in " +
                                                        elsewhere.keyFolder + " are ignored"});
}
