#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// SHA-256, from libgcrypt (the library the signatures already use).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(std::span<const std::uint8_t> bytes);
    // The digest of everything added; nothing when libgcrypt could not give it.
    std::optional<std::array<std::uint8_t, 32>> Digest();

private:
    void* m_handle = nullptr;  // gcry_md_hd_t, kept out of this header
};

// The 32 bytes as 64 lower-case hexadecimal digits.
std::string HexDigest(const std::array<std::uint8_t, 32>& digest);

// SHA-256 of a whole file as HexDigest gives it, read in pieces; empty when
// the file cannot be read. `length` receives the bytes read.
std::string FileSha256(const std::string& path, std::uint64_t& length);
