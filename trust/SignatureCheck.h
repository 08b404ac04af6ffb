#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "trust/MinisignFormat.h"

// What a firmware file's signature says about it.
enum class SignatureState {
    Unsigned,      // no signature file
    Damaged,       // a signature file that is not a minisign signature (truncated, garbage)
    UntrustedKey,  // a signature by a key the tool does not trust: it cannot be checked
    LegacyTooLarge,  // by a trusted key in minisign's legacy form (-l), over a file of more than
                     // LegacySignatureLimit bytes: that form is checked only up to there
    Invalid,       // by a trusted key, but it does not match the file or its trusted comment
    Valid,         // by a trusted key, over exactly these bytes and this trusted comment
};

struct SignatureVerdict {
    SignatureState state = SignatureState::Unsigned;
    std::string keyId;   // KeyIdText of the signature's key, when the signature could be read
    std::string signer;  // the trusted comment, for a valid signature only
};

// The most bytes a legacy (not prehashed) signature is checked over:
// libgcrypt takes its message as one S-expression atom, and an atom holds at
// most 65535 bytes (past that it aborts the program).
inline constexpr std::size_t LegacySignatureLimit = 65000;

// Checks `signatureText` (a .minisig file's content) against the file whose
// bytes are `fileParts` taken in order, with the keys in `trusted`.
SignatureVerdict CheckSignature(std::span<const std::span<const std::uint8_t>> fileParts,
                                std::string_view signatureText, std::span<const MinisignPublicKey> trusted);

// "signed by a trusted key", "not signed", ...: the state as the user reads it.
const char* SignatureStateName(SignatureState state);
// "valid", "unsigned", "untrusted-key", "legacy-too-large", "invalid", "damaged": one word,
// for records.
const char* SignatureStateWord(SignatureState state);
