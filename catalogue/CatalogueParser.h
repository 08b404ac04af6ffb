#pragma once
#include <string>
#include <string_view>

#include "catalogue/Catalogue.h"

// Reads catalogue.json's text. Strict: every member must be there with its
// type, no member may be unknown, numbers are whole and in range, texts are
// of bounded length, dates are real dates, URLs are relative paths or
// absolute https URLs (catalogue/CatalogueUrl.h), no two releases share a
// product, version and beta. False with one line saying what is wrong in
// `error` (and `catalogue` left as it was) otherwise.
bool ParseCatalogue(std::string_view text, Catalogue& catalogue, std::string& error);

// The catalogue as catalogue.json's text, in the form ParseCatalogue reads
// (for `corvane-fw catalogue make`).
std::string CatalogueText(const Catalogue& catalogue);
