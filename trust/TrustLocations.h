#pragma once
#include <string>

// Where the tool looks for the keys it trusts and the administrator's policy.
// The installed programs take SystemTrustLocations() from the one source file
// their build links (trust/<platform>/SystemLocations.cpp): nothing a user
// sets at run time moves them. Only the test programs link a second
// definition (trust/TestLocations.cpp) that points into a test's folder.
struct TrustLocations {
    std::string keyFolder;   // *.pub files, minisign's public key format
    std::string policyFile;  // Linux: policy.conf; empty on Windows
    std::string policyKey;   // Windows: the key under HKLM; empty on Linux
    // Linux: the owner the key folder, its parent, the key files and the
    // policy file must have (root for the installed programs).
    unsigned trustedOwner = 0;
    // Windows: the folder the key folder lies under (%ProgramData%, which
    // lets every user add to it): every folder below it down to the key
    // folder must be the administrators' alone.
    std::string topFolder;
    // Windows: also take the user running the program as one who may write
    // the key folder (test programs only: tests run without a domain's
    // administrators).
    bool trustCurrentUser = false;
};

TrustLocations SystemTrustLocations();
