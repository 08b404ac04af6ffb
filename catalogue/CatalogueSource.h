#pragma once
#include <string>

#include "trust/TrustPolicy.h"

// Where the catalogue is, and whether the tool may fetch it at all.
struct CatalogueSource {
    std::string url;     // empty: the tool goes online for no catalogue
    std::string origin;  // "policy (...)", "your setting CORVANE_CATALOGUE_URL", "built in", or why none
};

// The administrator first: AllowOnlineCatalogue = no (or unreadable) means
// none; a CatalogueUrl in the policy is taken and nothing of the user's.
// Else the user's own (`userUrl`, from CORVANE_CATALOGUE_URL) when it is an
// https URL; else the one built in by the maker (CMake's
// CORVANE_CATALOGUE_URL; the project's own builds name none).
CatalogueSource ChooseCatalogueSource(const TrustPolicy& policy, const std::string& userUrl);

// The URL built into this program; empty when none.
std::string BuiltInCatalogueUrl();
