#include "trust/TrustLocations.h"

// Only root can write under /etc: the folder and the file are checked to
// stay that way (owner root, no write for group or others).
TrustLocations SystemTrustLocations()
{
    TrustLocations locations;
    locations.keyFolder = "/etc/corvane-keyboard-update/trusted-keys";
    locations.policyFile = "/etc/corvane-keyboard-update/policy.conf";
    locations.trustedOwner = 0;
    return locations;
}
