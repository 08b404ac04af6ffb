#include "trust/FirmwareTrust.h"

#include <fstream>

#include "system/Utf8Path.h"
#include "trust/TrustedKeys.h"

namespace {

// A minisign signature is four short lines; more is not one.
constexpr std::size_t MaxSignatureFile = 16 * 1024;

// The whole file at `path` when it is at most `limit` bytes; `exists` false
// when there is nothing to open.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, bool& exists)
{
    std::error_code error;
    exists = std::filesystem::exists(PathFromUtf8(path), error);
    if (!exists) return std::nullopt;
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > limit) return std::nullopt;
    text.resize(got);
    return text;
}

// The bytes after header and image: signed with the file, never programmed.
std::vector<std::uint8_t> FileTail(const std::string& path, std::uint64_t from)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    std::vector<std::uint8_t> tail;
    if (!in.seekg(static_cast<std::streamoff>(from))) return tail;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        tail.insert(tail.end(), buffer, buffer + in.gcount());
        if (tail.size() > 64u * 1024 * 1024) break;  // far past any signed file: it will not verify
    }
    return tail;
}

}  // namespace

FirmwareTrust LoadFirmwareTrust(const TrustLocations& locations)
{
    FirmwareTrust trust;
    trust.keys = LoadTrustedKeys(locations, trust.warnings);
    trust.policy = LoadTrustPolicy(locations);
    for (const std::string& problem : trust.policy.problems) trust.warnings.push_back(problem);
    return trust;
}

std::string SignaturePathFor(const std::string& firmwarePath)
{
    return firmwarePath + ".minisig";
}

SignatureVerdict CheckFirmwareSignature(const FirmwareTrust& trust, const std::string& firmwarePath,
                                        const FirmwareHeader& header, std::span<const std::uint8_t> image,
                                        const std::string& signaturePath)
{
    const std::string sigPath = signaturePath.empty() ? SignaturePathFor(firmwarePath) : signaturePath;
    bool exists = false;
    const auto text = ReadSmallFile(sigPath, MaxSignatureFile, exists);
    // No signature beside the file is "unsigned"; one named on the command
    // line that is not there is as bad as a damaged one.
    if (!exists) return {signaturePath.empty() ? SignatureState::Unsigned : SignatureState::Damaged, {}, {}};
    if (!text) return {SignatureState::Damaged, {}, {}};
    const std::vector<std::uint8_t> tail = FileTail(firmwarePath, std::uint64_t{ImageOffset} + image.size());
    const std::span<const std::uint8_t> parts[] = {header.bytes, image, tail};
    return CheckSignature(parts, *text, trust.keys);
}

TrustDecision DecideOnSignature(const FirmwareTrust& trust, const SignatureVerdict& verdict)
{
    switch (verdict.state) {
    case SignatureState::Valid:
        return TrustDecision::Go;
    case SignatureState::Damaged:
    case SignatureState::Invalid:
        return TrustDecision::RefuseBadSignature;
    // The maker meant it to be checked, and it cannot be: refused with the
    // reason, and the maker can sign it again in the default form.
    case SignatureState::LegacyTooLarge:
        return TrustDecision::RefuseUncheckable;
    case SignatureState::Unsigned:
    case SignatureState::UntrustedKey:
        break;
    }
    return trust.policy.requireSignedFirmware.value ? TrustDecision::RefuseUnsigned : TrustDecision::Go;
}
