/*
 * Wraps one libgcrypt hash handle, and offers hex text and whole-file hashing on top of it. A
 * failed setup is not reported at once: the handle stays null, Add does nothing and Digest returns
 * nothing, so callers must test the digest.
 */
#include "catalogue/Sha256.h"

#include <fstream>
#include <gcrypt.h>
#include <vector>

#include "system/Utf8Path.h"

Sha256::Sha256()
{
    // libgcrypt wants this call before its other functions, as it also initialises the library.
    if (!gcry_check_version(GCRYPT_VERSION)) return;
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, GCRY_MD_SHA256, 0) == 0) m_handle = handle;
}

Sha256::~Sha256()
{
    if (m_handle != nullptr) gcry_md_close(static_cast<gcry_md_hd_t>(m_handle));
}

void Sha256::Add(std::span<const std::uint8_t> bytes)
{
    if (m_handle != nullptr && !bytes.empty()) gcry_md_write(static_cast<gcry_md_hd_t>(m_handle), bytes.data(), bytes.size());
}

std::optional<std::array<std::uint8_t, 32>> Sha256::Digest()
{
    if (m_handle == nullptr) return std::nullopt;
    // Reading finalises the hash, so bytes must not be added after the first Digest. The pointer
    // belongs to the handle, hence the copy into `out`.
    const unsigned char* digest = gcry_md_read(static_cast<gcry_md_hd_t>(m_handle), GCRY_MD_SHA256);
    if (digest == nullptr) return std::nullopt;
    std::array<std::uint8_t, 32> out{};
    std::copy(digest, digest + out.size(), out.begin());
    return out;
}

std::string HexDigest(const std::array<std::uint8_t, 32>& digest)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        // High half first: 0x3c becomes "3" and then "c".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string FileSha256(const std::string& path, std::uint64_t& length)
{
    length = 0;
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) return {};
    Sha256 hash;
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read is usually short and sets the stream's fail state, but its bytes still
        // count; gcount says how many there are, and the loop ends after they are added.
        const auto got = static_cast<std::size_t>(in.gcount());
        hash.Add({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
        length += got;
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
    // finish.
    if (in.bad()) return {};
    const auto digest = hash.Digest();
    return digest ? HexDigest(*digest) : std::string();
}
