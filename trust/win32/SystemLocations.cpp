#include <windows.h>
#include <shlobj.h>

#include "system/Utf8Path.h"
#include "trust/TrustLocations.h"

// The key folder under %ProgramData%, which the installer creates writable
// by administrators alone; the policy where Group Policy writes it.
TrustLocations SystemTrustLocations()
{
    TrustLocations locations;
    PWSTR programData = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &programData) == S_OK) {
        locations.topFolder = Utf8FromPath(std::filesystem::path(programData));
        locations.keyFolder =
            Utf8FromPath(std::filesystem::path(programData) / L"Corvane" / L"Keyboard Update" / L"trusted-keys");
    }
    CoTaskMemFree(programData);
    locations.policyKey = "SOFTWARE\\Policies\\Corvane\\Keyboard Update";
    return locations;
}
