// For the test programs only, never linked into an installed one: the key
// folder and the policy come from the test's folder in
// CORVANE_TEST_TRUST_ROOT, and the owner to trust is whoever runs the test.
#include <cstdlib>

#include "trust/TrustLocations.h"

#ifdef _WIN32
TrustLocations SystemTrustLocations()
{
    const char* root = std::getenv("CORVANE_TEST_TRUST_ROOT");
    const char* key = std::getenv("CORVANE_TEST_POLICY_KEY");
    TrustLocations locations;
    const std::string folder = root != nullptr ? root : "C:\\nonexistent\\trust";
    locations.keyFolder = folder + "\\trusted-keys";
    // The folder above the test's root stands where %ProgramData% does.
    locations.topFolder = folder.substr(0, folder.find_last_of("\\/"));
    locations.policyKey = key != nullptr ? key : "SOFTWARE\\Corvane Test\\Keyboard Update";
    locations.trustCurrentUser = true;
    return locations;
}
#else
#include <unistd.h>

TrustLocations SystemTrustLocations()
{
    const char* root = std::getenv("CORVANE_TEST_TRUST_ROOT");
    const std::string folder = root != nullptr ? root : "/nonexistent";
    TrustLocations locations;
    locations.keyFolder = folder + "/trusted-keys";
    locations.policyFile = folder + "/policy.conf";
    locations.trustedOwner = geteuid();
    return locations;
}
#endif
