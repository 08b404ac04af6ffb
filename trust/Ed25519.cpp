/*
 * Checks Ed25519 signatures and computes BLAKE2b-512 through libgcrypt, whose set-up runs first on
 * either path. Errors from the library come back as false or an empty optional, so they cannot
 * pass for a result.
 */
#include "trust/Ed25519.h"

#include <algorithm>
#include <mutex>

#include <gcrypt.h>

namespace {

// libgcrypt must be initialised once before use. Only public keys are
// handled here, so no secure memory is needed.
void InitialiseGcrypt()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The version check has to come before other libgcrypt calls, and the finished flag ends
        // the set-up.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    });
}

// Releases its expression on the early returns too; one not yet built is still null, which the
// release accepts.
struct Sexp {
    gcry_sexp_t value = nullptr;
    ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

bool VerifyEd25519(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> message,
                   const std::array<std::uint8_t, 64>& signature)
{
    InitialiseGcrypt();
    Sexp publicKey, data, signatureValue;
    if (gcry_sexp_build(&publicKey.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0) {
        return false;
    }
    // The message becomes one atom with an int length, so callers must bound its size, as
    // CheckSignature does for legacy signatures.
    if (gcry_sexp_build(&data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0) {
        return false;
    }
    if (gcry_sexp_build(&signatureValue.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                        signature.data() + 32) != 0) {
        return false;
    }
    return gcry_pk_verify(signatureValue.value, data.value, publicKey.value) == 0;
}

Blake2b512::Blake2b512()
{
    InitialiseGcrypt();
    gcry_md_hd_t handle = nullptr;
    if (gcry_md_open(&handle, GCRY_MD_BLAKE2B_512, 0) == 0) m_handle = handle;
}

Blake2b512::~Blake2b512()
{
    gcry_md_close(static_cast<gcry_md_hd_t>(m_handle));
}

void Blake2b512::Add(std::span<const std::uint8_t> bytes)
{
    if (m_handle != nullptr) gcry_md_write(static_cast<gcry_md_hd_t>(m_handle), bytes.data(), bytes.size());
}

std::optional<std::array<std::uint8_t, 64>> Blake2b512::Digest()
{
    if (m_handle == nullptr) return std::nullopt;
    // Reading finalises the hash, so no Add may follow. The result lies in memory the handle owns
    // and is copied out before the destructor closes it.
    const unsigned char* result = gcry_md_read(static_cast<gcry_md_hd_t>(m_handle), GCRY_MD_BLAKE2B_512);
    if (result == nullptr) return std::nullopt;
    std::array<std::uint8_t, 64> digest{};
    std::copy_n(result, digest.size(), digest.begin());
    return digest;
}
