/*
 * Decides whether a fetched catalogue is accepted, in three steps whose order matters: signature,
 * JSON, serial. CheckCatalogue stops at the first step that fails and returns through Refused,
 * which leaves the verdict's catalogue empty. The parser therefore runs only on text that a
 * trusted key has signed.
 */
#include "catalogue/CatalogueCheck.h"

#include "catalogue/CatalogueParser.h"
#include "trust/SignatureCheck.h"

namespace {

CatalogueVerdict Refused(CatalogueRefusal refusal, std::string message)
{
    CatalogueVerdict verdict;
    verdict.refusal = refusal;
    verdict.message = std::move(message);
    return verdict;
}

}  // namespace

CatalogueVerdict CheckCatalogue(std::string_view json, std::string_view signature,
                                std::span<const MinisignPublicKey> trusted, std::uint64_t lowestSerial)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
    const std::span<const std::uint8_t> parts[] = {bytes};
    // The signature is checked over the exact bytes received, as one part; parsing and writing the
    // text again first could change them.
    const SignatureVerdict signed_ = CheckSignature(parts, signature, trusted);
    // Every state but Valid has to return here, since the code after the switch takes the text as
    // signed.
    switch (signed_.state) {
    case SignatureState::Valid: break;
    case SignatureState::Unsigned:
    case SignatureState::Damaged:
        return Refused(CatalogueRefusal::NoSignature, "the catalogue's signature is missing or damaged");
    case SignatureState::UntrustedKey:
        return Refused(CatalogueRefusal::UntrustedKey,
                       "the catalogue is signed by a key the tool does not trust (key ID " + signed_.keyId + ")");
    case SignatureState::Invalid:
        return Refused(CatalogueRefusal::BadSignature, "the catalogue does not match its signature");
    case SignatureState::LegacyTooLarge:  // its end is checked by no one
        return Refused(CatalogueRefusal::BadSignature,
                       "the catalogue's legacy signature is checked only up to 65,000 bytes");
    }
    CatalogueVerdict verdict;
    std::string error;
    if (!ParseCatalogue(json, verdict.catalogue, error))
        return Refused(CatalogueRefusal::Malformed, "the catalogue is malformed: " + error);
    // An equal serial passes, so the same catalogue can be fetched again: with 7 already seen, 7
    // is accepted and 6 refused.
    if (verdict.catalogue.serial < lowestSerial)
        return Refused(CatalogueRefusal::Replayed,
                       "the catalogue's serial number " + std::to_string(verdict.catalogue.serial) +
                           " is lower than that of the one already seen (" + std::to_string(lowestSerial) +
                           "): an older catalogue served again");
    return verdict;
}
