#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trust/FirmwareTrust.h"

// What the dialog offers beside its update button: the newest release in
// the maker's catalogue for a device on the cable, already downloaded and
// verified.
struct DeviceVersion {
    std::uint16_t product = 0;
    std::uint32_t version = 0;  // the version word it reported
};

struct OfferedRelease {
    std::uint16_t product = 0;
    std::uint32_t deviceVersion = 0;
    std::uint32_t version = 0;
    std::string firmwarePath;   // verified, in the cache
    std::string signaturePath;
    std::string notesLine;      // the notes' first line in the user's language
};

// Looks where the policy and the settings say (catalogue/CatalogueSource.h),
// with the system's HTTPS client, for the newest release newer than each of
// `devices` in turn, downloads and verifies it. Nothing when the tool may
// not go online, nothing is newer, or anything is refused or fails: each
// such reason is a line in `notes` (for the debug output, never a box).
// Blocks for the network: call it off the UI thread. `cancelled` ends it soon.
std::optional<OfferedRelease> FindOfferedRelease(const FirmwareTrust& trust, const std::vector<DeviceVersion>& devices,
                                                 std::uint16_t uiLanguage, const std::atomic<bool>* cancelled,
                                                 std::vector<std::string>& notes);
