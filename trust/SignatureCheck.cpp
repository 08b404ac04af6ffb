/*
 * Judges a minisign signature over a firmware file handed over as a list of byte ranges, and puts
 * the verdict into words. CheckSignature parses the signature text, picks the trusted key by its
 * id, turns away legacy signatures over too large a file, then runs two Ed25519 checks: one for
 * the file, one for the trusted comment. Each step can end the check with its own state, so Valid
 * is reached only after both checks pass. Nothing is kept between calls.
 */
#include "trust/SignatureCheck.h"

#include <algorithm>

#include "trust/Ed25519.h"

namespace {

std::size_t TotalSize(std::span<const std::span<const std::uint8_t>> parts)
{
    std::size_t total = 0;
    for (const auto part : parts) total += part.size();
    return total;
}

bool SignatureMatchesFile(const MinisignSignature& signature, const MinisignPublicKey& key,
                          std::span<const std::span<const std::uint8_t>> fileParts)
{
    // The parts are hashed in order as one stream, so where the file is split makes no difference.
    if (signature.prehashed) {
        Blake2b512 hash;
        for (const auto part : fileParts) hash.Add(part);
        const auto digest = hash.Digest();
        return digest && VerifyEd25519(key.key, *digest, signature.signature);
    }
    // The legacy form signs the file itself: Ed25519 needs it as one message.
    std::vector<std::uint8_t> whole;
    for (const auto part : fileParts) whole.insert(whole.end(), part.begin(), part.end());
    return VerifyEd25519(key.key, whole, signature.signature);
}

// The global signature binds the trusted comment to the file's signature.
bool TrustedCommentMatches(const MinisignSignature& signature, const MinisignPublicKey& key)
{
    // The message is rebuilt as it was signed: the 64 signature bytes, then the comment without
    // its prefix or line break, so a 20-byte comment gives 84 bytes.
    std::vector<std::uint8_t> message(signature.signature.begin(), signature.signature.end());
    message.insert(message.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    return VerifyEd25519(key.key, message, signature.globalSignature);
}

}  // namespace

SignatureVerdict CheckSignature(std::span<const std::span<const std::uint8_t>> fileParts,
                                std::string_view signatureText, std::span<const MinisignPublicKey> trusted)
{
    const auto signature = ParseMinisignSignature(signatureText);
    if (!signature) return {SignatureState::Damaged, {}, {}};
    // The id is filled in now so that each return below can name the key; signer stays empty until
    // Valid.
    SignatureVerdict verdict{SignatureState::UntrustedKey, KeyIdText(signature->keyId), {}};
    const auto key = std::find_if(trusted.begin(), trusted.end(),
                                  [&](const MinisignPublicKey& k) { return k.keyId == signature->keyId; });
    if (key == trusted.end()) return verdict;
    // Larger files must be signed in the prehashed form (minisign's default):
    // a legacy signature of one is never handed to libgcrypt. It may well be
    // good; it just cannot be checked here.
    if (!signature->prehashed && TotalSize(fileParts) > LegacySignatureLimit) {
        // A legacy signature over 65000 bytes still goes on to the checks; one over 65001 ends
        // here.
        verdict.state = SignatureState::LegacyTooLarge;
        return verdict;
    }
    if (!SignatureMatchesFile(*signature, *key, fileParts) || !TrustedCommentMatches(*signature, *key)) {
        verdict.state = SignatureState::Invalid;
        return verdict;
    }
    verdict.state = SignatureState::Valid;
    verdict.signer = signature->trustedComment;
    return verdict;
}

const char* SignatureStateWord(SignatureState state)
{
    switch (state) {
    case SignatureState::Unsigned: return "unsigned";
    case SignatureState::Damaged: return "damaged";
    case SignatureState::UntrustedKey: return "untrusted-key";
    case SignatureState::LegacyTooLarge: return "legacy-too-large";
    case SignatureState::Invalid: return "invalid";
    case SignatureState::Valid: return "valid";
    }
    // Reached only by a value that is none of the enumerators.
    return "unsigned";
}

const char* SignatureStateName(SignatureState state)
{
    switch (state) {
    case SignatureState::Unsigned: return "not signed";
    case SignatureState::Damaged: return "signature damaged";
    case SignatureState::UntrustedKey: return "not signed by a trusted key";
    // The number in this text repeats LegacySignatureLimit and has to change with it.
    case SignatureState::LegacyTooLarge: return "legacy signature, checked only up to 65,000 bytes";
    case SignatureState::Invalid: return "signature does not match";
    case SignatureState::Valid: return "signed by a trusted key";
    }
    return "not signed";
}
