// The policy on Linux: policy.conf, root's and writable by root alone, in a
// folder that is too: whoever could write the folder could remove the file,
// and with it every setting the administrator made.
#include "trust/TrustLocations.h"
#include "trust/TrustPolicy.h"
#include "trust/linux/AdminFile.h"

#include <filesystem>

namespace {

constexpr std::size_t MaxPolicyFile = 64 * 1024;

// Every setting takes its safe reading: there is a policy, or may have been
// one, and it cannot be read or trusted.
void TakeSafeReadings(TrustPolicy& policy, const std::string& source, const std::string& why)
{
    for (const PolicySetting* setting : policy.All()) TakeSafeReading(policy, *policy.Find(setting->name), source, why);
}

}  // namespace

TrustPolicy LoadTrustPolicy(const TrustLocations& locations)
{
    TrustPolicy policy;
    const std::string folder = std::filesystem::path(locations.policyFile).parent_path().string();
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) return policy;  // no folder, no policy: the defaults
    if (const std::string open = FolderOpenToOthers(folder, locations.trustedOwner); !open.empty()) {
        TakeSafeReadings(policy, locations.policyFile, open + ", so the policy there cannot be trusted");
        return policy;
    }
    std::string why;
    bool missing = false;
    const auto text = ReadAdminFile(locations.policyFile, locations.trustedOwner, MaxPolicyFile, why, &missing);
    if (text) ReadPolicyText(*text, locations.policyFile, policy);
    else if (!missing) TakeSafeReadings(policy, locations.policyFile, why);
    return policy;
}
