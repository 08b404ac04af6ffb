#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The two primitives a minisign signature needs, from libgcrypt (the same
// library on Linux and Windows): no cryptography of our own.

// True when `signature` is a valid Ed25519 signature of `message` by `key`.
bool VerifyEd25519(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> message,
                   const std::array<std::uint8_t, 64>& signature);

// BLAKE2b-512 over the parts, in order, as if they were one message.
class Blake2b512 {
public:
    Blake2b512();
    ~Blake2b512();
    Blake2b512(const Blake2b512&) = delete;
    Blake2b512& operator=(const Blake2b512&) = delete;
    void Add(std::span<const std::uint8_t> bytes);
    // Nothing when libgcrypt could not give the hash.
    std::optional<std::array<std::uint8_t, 64>> Digest();

private:
    void* m_handle = nullptr;  // gcry_md_hd_t, kept out of this header
};
