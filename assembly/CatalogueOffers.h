#pragma once
#include <cstdint>

#include "ui/OfferWatch.h"

// The dialog's look for newer firmware: the administrator's policy and the
// keys read afresh each time, then the maker's catalogue through the
// system's HTTPS client (catalogue/OfferFinder.h). Why nothing is offered
// goes to standard error, one line each, never into a box. No finder at all
// when, at start, there is no catalogue to look in or the policy keeps the
// tool offline.
OfferWatch::Finder MakeCatalogueOfferFinder(std::uint16_t uiLanguage);
