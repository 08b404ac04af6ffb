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

struct TrustPolicy {
    PolicySetting requireSignedFirmware{"RequireSignedFirmware", false, "default"};
    PolicySetting keepUpdateRecords{"KeepUpdateRecords", true, "default"};
    PolicySetting allowWirelessUpdates{"AllowWirelessUpdates", true, "default"};
    // Values that could not be read, one line each; their settings hold the
    // safe reading (SafeReading below).
    std::vector<std::string> problems;

    PolicySetting* Find(std::string_view name);
    std::vector<const PolicySetting*> All() const;
};

// The reading taken when a value exists but cannot be read: signatures
// required, no records kept, no wireless updates.
bool SafeReading(std::string_view name);

// Marks `setting` as damaged: its safe reading, the source and the problem.
void TakeSafeReading(TrustPolicy& policy, PolicySetting& setting, const std::string& source,
                     const std::string& problem);

// Reads policy.conf's text: one "Name = value" a line, value yes or no,
// "#" to the end of a line a comment. `origin` names the file in sources
// and problems ("/etc/.../policy.conf").
void ReadPolicyText(std::string_view text, const std::string& origin, TrustPolicy& policy);

// The policy in force: the platform's file or registry key at `locations`
// (trust/<platform>/PolicySource.cpp). A missing file or key leaves the defaults.
struct TrustLocations;
TrustPolicy LoadTrustPolicy(const TrustLocations& locations);
