/*
 * Orders version words and searches a catalogue's releases by that order. IsNewer compares keys
 * from OrderKey instead of the raw words, whose upper half is the beta number and would outweigh
 * the version. Offered holds the one rule for what a device may be given, shared by
 * NewestReleaseFor and FixesSecurityFault so that they agree.
 */
#include "catalogue/ReleaseChoice.h"

namespace {

// The version first; a release (beta 0) after all of its betas.
std::uint64_t OrderKey(std::uint32_t versionWord)
{
    const std::uint64_t beta = versionWord >> 16;
    // Betas fit in 16 bits, so 0x10000 sorts a release above them all. Version 7 beta 2 gives
    // 0xE0002, version 7 itself 0xF0000, version 8 beta 1 0x100001.
    return (static_cast<std::uint64_t>(versionWord & 0xFFFF) << 17) | (beta == 0 ? 0x10000 : beta);
}

bool Offered(const Release& release, std::uint16_t product, std::uint32_t deviceVersionWord)
{
    return release.product == product && release.beta == 0 && IsNewer(release.VersionWord(), deviceVersionWord);
}

}  // namespace

bool IsNewer(std::uint32_t versionWord, std::uint32_t thanVersionWord)
{
    return OrderKey(versionWord) > OrderKey(thanVersionWord);
}

std::optional<Release> NewestReleaseFor(const Catalogue& catalogue, std::uint16_t product,
                                        std::uint32_t deviceVersionWord)
{
    std::optional<Release> newest;
    for (const Release& release : catalogue.releases) {
        if (!Offered(release, product, deviceVersionWord)) continue;
        // Strictly newer, so of two equal entries the first in the catalogue stays.
        if (!newest || IsNewer(release.VersionWord(), newest->VersionWord())) newest = release;
    }
    return newest;
}

std::optional<Release> ReleaseAt(const Catalogue& catalogue, std::uint16_t product, std::uint32_t versionWord)
{
    for (const Release& release : catalogue.releases)
        if (release.product == product && release.VersionWord() == versionWord) return release;
    return std::nullopt;
}

bool FixesSecurityFault(const Catalogue& catalogue, std::uint16_t product, std::uint32_t deviceVersionWord)
{
    // Looks beyond the newest release: for a device at version 5, a security fix in 6 counts even
    // when 7 has none.
    for (const Release& release : catalogue.releases)
        if (Offered(release, product, deviceVersionWord) && release.security) return true;
    return false;
}
