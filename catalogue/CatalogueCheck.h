#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/Catalogue.h"
#include "trust/MinisignFormat.h"

// Whether a fetched catalogue may be believed.
enum class CatalogueRefusal {
    None,          // signed by a trusted key, well-formed, not older than the one seen
    NoSignature,   // the signature is missing, is not a minisign signature, or cannot be checked
    BadSignature,  // by a trusted key, but it does not match the catalogue
    UntrustedKey,  // signed by a key the tool does not trust
    Malformed,     // the JSON is not a catalogue (catalogue/CatalogueParser.h)
    Replayed,      // its serial is lower than that of the catalogue already seen
};

struct CatalogueVerdict {
    CatalogueRefusal refusal = CatalogueRefusal::None;
    std::string message;  // for a refusal: which, in one line
    Catalogue catalogue;  // when not refused
};

// Checks the signature first (nothing of an unsigned text is read), then
// the JSON, then that the serial is at least `lowestSerial`.
CatalogueVerdict CheckCatalogue(std::string_view json, std::string_view signature,
                                std::span<const MinisignPublicKey> trusted, std::uint64_t lowestSerial);
