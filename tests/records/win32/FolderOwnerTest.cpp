// Who owns the records folder, on Windows: read through a handle to the
// folder (GetSecurityInfo) and held against the user. Wine makes every file
// the user's, so another account's ownership is answered through the call
// table with that account's SID.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "records/RecordStore.h"
#include "records/win32/OwnerCalls.h"
#include "tests/support/TempFolder.h"

namespace {

const wchar_t* g_ownerSddl = nullptr;  // the owner the fake call answers, as SDDL
int g_calls = 0;

DWORD WINAPI OwnedBy(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION wanted, PSID* owner, PSID*, PACL*,
                     PACL*, PSECURITY_DESCRIPTOR* descriptor)
{
    ++g_calls;
    if (object == INVALID_HANDLE_VALUE || type != SE_FILE_OBJECT || wanted != OWNER_SECURITY_INFORMATION)
        return ERROR_INVALID_PARAMETER;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(g_ownerSddl, SDDL_REVISION_1, descriptor, nullptr))
        return ::GetLastError();
    BOOL defaulted = FALSE;
    ::GetSecurityDescriptorOwner(*descriptor, owner, &defaulted);
    return ERROR_SUCCESS;
}

// The SDDL of this process's user, "O:S-1-5-21-...".
std::wstring ThisUsersOwnerSddl()
{
    HANDLE token = nullptr;
    ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256];
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    ::CloseHandle(token);
    LPWSTR text = nullptr;
    ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
    std::wstring sddl = std::wstring(L"O:") + text;
    ::LocalFree(text);
    return sddl;
}

class FolderOwner : public ::testing::Test {
protected:
    void SetUp() override { g_calls = 0; }
    void TearDown() override { RecordOwnerCalls() = OwnerCalls{saved_}; }

private:
    decltype(OwnerCalls::getSecurityInfo) saved_ = RecordOwnerCalls().getSecurityInfo;
};

TEST_F(FolderOwner, AFolderAnotherAccountOwnsKeepsNoRecord)
{
    const TempFolder folder;
    const std::string records = folder.Dir() + "\\corvane-keyboard-update";
    RecordStore store(records);
    std::string error;
    // As the system answers (under wine: the user's), and as a fake answers
    // with the user's own SID: kept.
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    const std::wstring mine = ThisUsersOwnerSddl();
    g_ownerSddl = mine.c_str();
    RecordOwnerCalls().getSecurityInfo = OwnedBy;
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    EXPECT_GT(g_calls, 0);
    EXPECT_EQ(store.List().size(), 2u);

    g_ownerSddl = L"O:S-1-5-21-1004336348-1177238915-682003330-1001";
    EXPECT_FALSE(store.Save("record\n", error));
    EXPECT_EQ(error, "no record is kept in " + records + ": " + records +
                         " belongs to another account (S-1-5-21-1004336348-1177238915-682003330-1001), which could "
                         "delete or rename the records in it");
    EXPECT_EQ(store.List().size(), 2u) << "nothing more written there";
}

}  // namespace
