// On Windows the key folder is judged by its access list and the policy is
// read from HKLM: the test gives its folder an access list of the user
// running it alone, and writes the policy under a test key of its own in
// HKLM (wine's registry when run under wine).
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>

#include "system/Utf8Path.h"
#include "tests/trust/TrustFixtures.h"

namespace {

const char* const TestPolicyKey = "SOFTWARE\\Corvane Test\\Keyboard Update";

// "Protected" access list: nothing inherited from the temporary folder.
void SetAccessList(const std::string& path, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    std::wstring wide = PathFromUtf8(path).wstring();
    SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl,
                          nullptr);
    LocalFree(descriptor);
}

// Administrators, SYSTEM and the owner (the user running the test): full control.
const wchar_t* const AdminOnly = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FA;;;OW)";
// ... and everyone may write.
const wchar_t* const OpenToAll = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;FA;;;OW)(A;OICI;FA;;;WD)";

}  // namespace

TestTrustRoot::TestTrustRoot(const std::string& folder)
{
    m_locations.keyFolder = folder + "\\trusted-keys";
    // The test's folder stands where %ProgramData% does: `folder` is the
    // administrators' alone, as the installer makes the folders below it.
    m_locations.topFolder = Utf8FromPath(PathFromUtf8(folder).parent_path());
    m_locations.policyKey = TestPolicyKey;
    m_locations.trustCurrentUser = true;
    std::filesystem::create_directories(PathFromUtf8(m_locations.keyFolder));
    SetAccessList(folder, AdminOnly);
    SetAccessList(m_locations.keyFolder, AdminOnly);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, TestPolicyKey);
}

TestTrustRoot::~TestTrustRoot()
{
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, TestPolicyKey);
}

void TestTrustRoot::AddKey(const std::string& name, const std::string& text)
{
    const std::string path = m_locations.keyFolder + "\\" + name;
    std::ofstream(PathFromUtf8(path), std::ios::binary) << text;
    SetAccessList(path, AdminOnly);
}

void TestTrustRoot::OpenFolderToOthers()
{
    SetAccessList(m_locations.keyFolder, OpenToAll);
}

// "yes" and "no" as Group Policy writes them (DWORD 1 and 0); anything else
// as a string value, which a damaged policy looks like.
void TestTrustRoot::SetPolicy(const std::string& name, const std::string& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, TestPolicyKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return;
    }
    if (value == "yes" || value == "no") {
        const DWORD data = value == "yes" ? 1 : 0;
        RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    } else {
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
    m_policy.emplace_back(name, value);
}
