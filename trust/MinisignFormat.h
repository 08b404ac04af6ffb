#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// minisign's public key and signature files, read. Only the bytes are
// parsed here; trust/Ed25519.h checks them.
//
// Public key: an "untrusted comment:" line, then base64 of
//   "Ed" | key id (8 bytes) | Ed25519 public key (32 bytes).
// Signature: an "untrusted comment:" line, base64 of
//   "Ed" (over the file) or "ED" (over its BLAKE2b-512) | key id | signature (64),
// a "trusted comment: " line, and base64 of the global signature (64), made
// over the signature's 64 bytes followed by the trusted comment's text.

using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    KeyId keyId{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
    KeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;  // after "trusted comment: ", as signed
    std::array<std::uint8_t, 64> globalSignature{};
};

// Nothing when the text is not a whole key or signature of that form.
// Lines may end in "\n" or "\r\n"; text after the last line is not read.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text);
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text);

// The key id as minisign prints it: the 8 bytes as one little-endian
// number, in upper-case hexadecimal (16 digits).
std::string KeyIdText(const KeyId& id);
