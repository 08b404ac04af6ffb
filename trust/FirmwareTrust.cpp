#include "trust/FirmwareTrust.h"

#include "trust/SmallFile.h"
#include "trust/TrustedKeys.h"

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
                                        const FileTail& tail, const std::string& signaturePath,
                                        std::string* unreadable)
{
    const std::string sigPath = signaturePath.empty() ? SignaturePathFor(firmwarePath) : signaturePath;
    const SmallFile signature = ReadSmallFile(sigPath, MaxSignatureFile);
    switch (signature.result) {
    case SmallFileResult::Read:
        break;
    // No signature beside the file is "unsigned"; one named on the command
    // line that is not there is as bad as a damaged one.
    case SmallFileResult::Missing:
        return {signaturePath.empty() ? SignatureState::Unsigned : SignatureState::Damaged, {}, {}};
    case SmallFileResult::NotRegular:
    case SmallFileResult::TooLarge:
    case SmallFileResult::Refused:
    case SmallFileResult::Unreadable:
        if (unreadable != nullptr) *unreadable = sigPath + ": " + signature.problem;
        return {SignatureState::Damaged, {}, {}};
    }
    // Bytes past what the tool reads: the signature cannot hold over them.
    if (!tail.whole) return {SignatureState::Invalid, {}, {}};
    const std::span<const std::uint8_t> parts[] = {header.bytes, image, tail.bytes};
    return CheckSignature(parts, signature.bytes, trust.keys);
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
