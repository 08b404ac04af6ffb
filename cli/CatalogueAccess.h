#pragma once
#include <memory>
#include <string>

#include "catalogue/OnlineCatalogue.h"
#include "catalogue/CatalogueSource.h"
#include "net/HttpFetcher.h"
#include "trust/FirmwareTrust.h"

// The catalogue for one command: where the policy and the settings say it
// is, fetched with the system's client, checked, cached. Each problem (a
// refusal, a failed fetch, no catalogue at all) is a line on stderr.
struct CommandCatalogue {
    CatalogueSource source;
    CatalogueState state;
    std::unique_ptr<HttpFetcher> fetcher;  // for the release's download; null when offline
    std::string cacheFolder;
};

CommandCatalogue LoadCatalogueForCommand(const FirmwareTrust& trust);

// The first line of a release's notes in the user's language (English
// unless the UI language is Simplified Chinese).
std::string NotesSummary(const Release& release, std::uint16_t uiLanguage);
