#pragma once
#include <string>

#include "trust/FirmwareTrust.h"

class HidBackend;

// `update --latest`: the release to write, chosen from the catalogue for
// the device on the route, downloaded and verified before the update asks
// the device anything.
struct LatestChoice {
    int status = -1;            // an exit status to end with; -1: go on and update
    std::string firmwarePath;   // the verified file in the cache
    std::string signaturePath;  // its signature
    std::string notesLine;      // the release notes' first line, for the confirmation
};

// `version` (empty, or "1.05" / "1.05 beta:2") asks for that release,
// older or not; else the newest newer than the device's.
LatestChoice ChooseLatestRelease(HidBackend& backend, const FirmwareTrust& trust, bool wireless,
                                 const std::string& version, std::uint16_t uiLanguage);
