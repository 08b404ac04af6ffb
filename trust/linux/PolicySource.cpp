// The policy on Linux: policy.conf, root's and writable by root alone.
#include "trust/TrustLocations.h"
#include "trust/TrustPolicy.h"
#include "trust/linux/AdminFile.h"

namespace {
constexpr std::size_t MaxPolicyFile = 64 * 1024;
}

TrustPolicy LoadTrustPolicy(const TrustLocations& locations)
{
    TrustPolicy policy;
    std::string why;
    bool missing = false;
    const auto text = ReadAdminFile(locations.policyFile, locations.trustedOwner, MaxPolicyFile, why, &missing);
    if (text) {
        ReadPolicyText(*text, locations.policyFile, policy);
    } else if (!missing) {
        // There is a policy, but it cannot be read or trusted: every setting
        // takes its safe reading.
        for (const PolicySetting* setting : policy.All()) {
            TakeSafeReading(policy, *policy.Find(setting->name), locations.policyFile, why);
        }
    }
    return policy;
}
