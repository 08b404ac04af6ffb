#include "assembly/CatalogueOffers.h"

#include <cstdio>

#include "catalogue/CatalogueSource.h"
#include "system/Environment.h"
#include "trust/FirmwareTrust.h"

OfferWatch::Finder MakeCatalogueOfferFinder(std::uint16_t uiLanguage)
{
    // Nowhere to look, or the policy keeps the tool offline: no finder, so
    // the dialog never asks the devices for an offer and stays as it was.
    const FirmwareTrust atStart = LoadFirmwareTrust(SystemTrustLocations());
    if (ChooseCatalogueSource(atStart.policy, EnvironmentText("CORVANE_CATALOGUE_URL")).url.empty()) return {};
    return [uiLanguage](const std::vector<DeviceVersion>& devices, const std::atomic<bool>& cancelled) {
        const FirmwareTrust trust = LoadFirmwareTrust(SystemTrustLocations());
        std::vector<std::string> notes;
        auto offer = FindOfferedRelease(trust, devices, uiLanguage, &cancelled, notes);
        for (const std::string& note : notes) std::fprintf(stderr, "corvane-update: %s\n", note.c_str());
        return offer;
    };
}
