#pragma once
#include <string>
#include <string_view>
#include <vector>

// The settings an administrator can enforce, with the same names on Linux
// (policy.conf) and Windows (HKLM\SOFTWARE\Policies\Corvane\Keyboard Update).
struct PolicySetting {
    const char* name;
    bool value;
    std::string source;  // "default", or the file line / registry value it came from
    bool damaged = false;  // it held a value that could not be read: later lines leave it alone
};

// A setting whose value is a text (a URL).
struct PolicyText {
    const char* name;
    std::string value;
    std::string source;
    bool damaged = false;
};

struct TrustPolicy {
    PolicySetting requireSignedFirmware{"RequireSignedFirmware", false, "default"};
    PolicySetting keepUpdateRecords{"KeepUpdateRecords", true, "default"};
    PolicySetting allowWirelessUpdates{"AllowWirelessUpdates", true, "default"};
    // no: the tool never goes online for the firmware catalogue.
    PolicySetting allowOnlineCatalogue{"AllowOnlineCatalogue", true, "default"};
    // The catalogue's https URL (an internal mirror); when set, a user's own
    // choice of catalogue is not taken. Damaged (not an https URL): the tool
    // goes online for no catalogue.
    PolicyText catalogueUrl{"CatalogueUrl", "", "default"};
    // Values that could not be read, one line each; their settings hold the
    // safe reading (SafeReading below).
    std::vector<std::string> problems;

    PolicySetting* Find(std::string_view name);
    std::vector<const PolicySetting*> All() const;
};

// The reading taken when a value exists but cannot be read: signatures
// required, no records kept, no wireless updates, no online catalogue.
bool SafeReading(std::string_view name);

// Marks `setting` as damaged: its safe reading, the source and the problem.
void TakeSafeReading(TrustPolicy& policy, PolicySetting& setting, const std::string& source,
                     const std::string& problem);

// Takes `value` as CatalogueUrl's from `source`: an https URL, or the
// setting is damaged (and the problem noted).
void ReadPolicyUrl(TrustPolicy& policy, std::string_view value, const std::string& source);

// Reads policy.conf's text: one "Name = value" a line, value yes or no,
// "#" to the end of a line a comment; CatalogueUrl's value is an https URL
// (a "#" in it is a comment too: the URL has no fragment). `origin` names the file in sources
// and problems ("/etc/.../policy.conf").
void ReadPolicyText(std::string_view text, const std::string& origin, TrustPolicy& policy);

// The policy in force: the platform's file or registry key at `locations`
// (trust/<platform>/PolicySource.cpp). A missing file or key leaves the defaults.
struct TrustLocations;
TrustPolicy LoadTrustPolicy(const TrustLocations& locations);
