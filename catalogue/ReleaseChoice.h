#pragma once
#include <cstdint>
#include <optional>

#include "catalogue/Catalogue.h"

// Which release of a catalogue to offer a device.

// Releases order by version, and within a version its betas come before
// the release itself (1.07 beta:2 < 1.07).
bool IsNewer(std::uint32_t versionWord, std::uint32_t thanVersionWord);

// The newest release (beta 0) for `product` that is newer than
// `deviceVersionWord`; nothing when the device runs it or something newer.
// A device that did not say its version (0) is offered the newest.
std::optional<Release> NewestReleaseFor(const Catalogue& catalogue, std::uint16_t product,
                                        std::uint32_t deviceVersionWord);

// The release for `product` at exactly `versionWord`, older or not: the
// user asked for it by version (to go back after a bad release).
std::optional<Release> ReleaseAt(const Catalogue& catalogue, std::uint16_t product, std::uint32_t versionWord);

// Whether any release newer than the device's, of those offered, fixes a
// security fault (a device that skipped one still lacks its fix).
bool FixesSecurityFault(const Catalogue& catalogue, std::uint16_t product, std::uint32_t deviceVersionWord);
