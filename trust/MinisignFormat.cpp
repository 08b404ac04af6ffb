#include "trust/MinisignFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "trust/Base64.h"

namespace {

constexpr std::string_view UntrustedPrefix = "untrusted comment:";
constexpr std::string_view TrustedPrefix = "trusted comment: ";
// Long enough for any comment a maker writes; a longer line is not a signature.
constexpr std::size_t MaxLine = 8192;

// Splits off the next line (without its "\n" or "\r\n"); false at the end
// of the text or for a line without its line break.
bool NextLine(std::string_view& text, std::string_view& line)
{
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || end > MaxLine) return false;
    line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.remove_prefix(end + 1);
    return true;
}

// The last line may end without a line break.
bool LastLine(std::string_view& text, std::string_view& line)
{
    if (NextLine(text, line)) return true;
    if (text.empty() || text.size() > MaxLine) return false;
    line = text;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text = {};
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

template <std::size_t N>
void CopyInto(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes, std::size_t from)
{
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), N, out.begin());
}

}  // namespace

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view text)
{
    std::string_view comment, encoded;
    if (!NextLine(text, comment) || !StartsWith(comment, UntrustedPrefix)) return std::nullopt;
    if (!LastLine(text, encoded)) return std::nullopt;
    const auto bytes = DecodeBase64(encoded);
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::nullopt;
    MinisignPublicKey key;
    CopyInto(key.keyId, *bytes, 2);
    CopyInto(key.key, *bytes, 10);
    return key;
}

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text)
{
    std::string_view comment, encoded, trusted, global;
    if (!NextLine(text, comment) || !StartsWith(comment, UntrustedPrefix)) return std::nullopt;
    if (!NextLine(text, encoded) || !NextLine(text, trusted) || !StartsWith(trusted, TrustedPrefix)) {
        return std::nullopt;
    }
    if (!LastLine(text, global)) return std::nullopt;
    const auto bytes = DecodeBase64(encoded);
    const auto globalBytes = DecodeBase64(global);
    if (!bytes || bytes->size() != 74 || !globalBytes || globalBytes->size() != 64) return std::nullopt;
    MinisignSignature signature;
    if ((*bytes)[0] != 'E') return std::nullopt;
    if ((*bytes)[1] == 'D') {
        signature.prehashed = true;
    } else if ((*bytes)[1] != 'd') {
        return std::nullopt;
    }
    CopyInto(signature.keyId, *bytes, 2);
    CopyInto(signature.signature, *bytes, 10);
    signature.trustedComment = std::string(trusted.substr(TrustedPrefix.size()));
    CopyInto(signature.globalSignature, *globalBytes, 0);
    return signature;
}

// As minisign prints it: the little-endian number in hex, without leading
// zeros, so that the id we show is the one in the key file's comment.
std::string KeyIdText(const KeyId& id)
{
    std::string text;
    for (std::size_t i = id.size(); i-- > 0;) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(id[i]));
        text += digits;
    }
    const std::size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? "0" : text.substr(first);
}
