#pragma once
#include <cstdint>
#include <string>

#include "trust/FirmwareTrust.h"

class HidBackend;
struct CommandCatalogue;

// `update --latest`: the release to write, chosen from the catalogue for
// the device on the route, downloaded and verified before the update asks
// the device anything.
struct LatestChoice {
    int status = -1;            // an exit status to end with; -1: go on and update
    std::string firmwarePath;   // the verified file in the cache
    std::string signaturePath;  // its signature
    std::string notesLine;      // the release notes' first line, for the confirmation
    std::uint32_t versionWord = 0;  // the release's version
    // With a product in the scope and a --version the catalogue does not
    // have for it: nothing said, status ExitDone (another product may have it).
    bool versionAbsent = false;
};

// Which devices the release is chosen for: the one the route finds (the
// default), the one at `address`, or every one on the route (`all`).
struct LatestScope {
    std::string address;  // "" unless --device
    bool all = false;     // --all
    std::uint16_t product = 0;  // with --all: that product's devices only (0: every product)
};

// `version` (empty, or "1.05" / "1.05 beta:2") asks for that release,
// older or not; else the newest newer than the device's. With `scope.all`
// the release is the newest for the first product on the route (or the
// scope's product) that any device of it lacks (downloaded once for all of
// them); with an address, the one newer than that device's.
// `loaded`: the catalogue when the caller has it already (one fetch for
// several products); else it is loaded here, once the devices are known.
LatestChoice ChooseLatestRelease(HidBackend& backend, const FirmwareTrust& trust, bool wireless,
                                 const std::string& version, std::uint16_t uiLanguage,
                                 const LatestScope& scope = {}, const CommandCatalogue* loaded = nullptr);
