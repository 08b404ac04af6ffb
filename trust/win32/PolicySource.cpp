// The policy on Windows: DWORD values under HKLM, where Group Policy (the
// ADMX templates) and the MSI's properties write them. 1 is yes, 0 is no.
#include <windows.h>

#include "system/Utf8Path.h"
#include "trust/TrustLocations.h"
#include "trust/TrustPolicy.h"

namespace {

// CatalogueUrl: a REG_SZ, as the ADMX template's text element writes it.
void ReadCatalogueUrl(const std::wstring& key, const std::string& where, TrustPolicy& policy)
{
    wchar_t data[2048] = {};
    // The size passed is one character short of the zeroed buffer, so the last one stays a
    // terminator. A longer text comes back as ERROR_MORE_DATA and takes the error path below.
    DWORD type = 0, size = sizeof data - sizeof(wchar_t);
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"CatalogueUrl", RRF_RT_REG_SZ, &type,
                                        data, &size);
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return;
    if (status != ERROR_SUCCESS) {
        // A value of another type or one too long also ends here: the URL goes in empty, and the
        // error number travels in the place text.
        ReadPolicyUrl(policy, "", where + " (cannot be read, error " + std::to_string(status) + ")");
        return;
    }
    ReadPolicyUrl(policy, Utf8FromPath(std::filesystem::path(std::wstring(data))), where);
}

}  // namespace

// Starts from the defaults and replaces only what the registry holds; one bad value does not stop
// the others from being read.
TrustPolicy LoadTrustPolicy(const TrustLocations& locations)
{
    TrustPolicy policy;
    const std::wstring key = PathFromUtf8(locations.policyKey).wstring();
    for (const PolicySetting* listed : policy.All()) {
        // All() lists the settings read-only; Find gives the writable one, so each listed name
        // must be one that Find knows.
        PolicySetting& setting = *policy.Find(listed->name);
        const std::string where = "HKLM\\" + locations.policyKey + "\\" + setting.name;
        const std::wstring value = PathFromUtf8(setting.name).wstring();
        DWORD type = 0, data = 0, size = sizeof data;
        // Any type is let through, so that a wrong one is reported as such below and not as a read
        // error.
        const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), value.c_str(),
                                            RRF_RT_ANY | RRF_NOEXPAND, &type, &data, &size);
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) continue;  // not set: the default
        if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
            TakeSafeReading(policy, setting, where, "cannot be read (error " + std::to_string(status) + ")");
        } else if (status == ERROR_MORE_DATA || type != REG_DWORD || size != sizeof data) {
            // ERROR_MORE_DATA means more than four bytes, such as an eight-byte QWORD, so it
            // cannot be a DWORD.
            TakeSafeReading(policy, setting, where, "is not a DWORD");
        } else if (data > 1) {
            TakeSafeReading(policy, setting, where, "is " + std::to_string(data) + ", neither 0 nor 1");
        } else {
            setting.value = data == 1;
            setting.source = where;
        }
    }
    ReadCatalogueUrl(key, "HKLM\\" + locations.policyKey + "\\CatalogueUrl", policy);
    return policy;
}
