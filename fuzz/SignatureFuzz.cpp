// A signature file and a key file as whatever bytes sit beside a firmware
// file or in the key folder: the readers must take only whole, well-formed
// ones, and a check with them must never call a signature valid that is not
// bound to the key and comment it reports.
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "trust/Base64.h"
#include "trust/MinisignFormat.h"
#include "trust/SignatureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto bytes = DecodeBase64(text)) {
        FUZZ_CHECK(text.size() % 4 == 0);
        FUZZ_CHECK(bytes->size() <= text.size() / 4 * 3 && bytes->size() + 2 >= text.size() / 4 * 3);
    }

    const auto key = ParseMinisignPublicKey(text);
    if (key) FUZZ_CHECK(text.find("untrusted comment:") == 0);

    const auto signature = ParseMinisignSignature(text);
    if (signature) {
        FUZZ_CHECK(signature->trustedComment.find('\n') == std::string::npos);
        FUZZ_CHECK(text.find("trusted comment: ") != std::string_view::npos);
    }

    // The input as a signature of itself, checked with the key it may hold.
    const std::span<const std::uint8_t> file(data, size);
    const std::span<const std::uint8_t> parts[] = {file};
    std::vector<MinisignPublicKey> keys;
    if (key) keys.push_back(*key);
    const SignatureVerdict verdict = CheckSignature(parts, text, keys);
    FUZZ_CHECK((verdict.state == SignatureState::Damaged) == !signature);
    if (verdict.state == SignatureState::Valid) {
        FUZZ_CHECK(key && signature && key->keyId == signature->keyId);
        FUZZ_CHECK(verdict.signer == signature->trustedComment);
    } else {
        FUZZ_CHECK(verdict.signer.empty());
    }
    return 0;
}
