#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FirmwareHeader.h"
#include "trust/MinisignFormat.h"
#include "trust/SignatureCheck.h"
#include "trust/TrustLocations.h"
#include "trust/TrustPolicy.h"

// What the tool trusts and what the administrator enforces, read once.
struct FirmwareTrust {
    std::vector<MinisignPublicKey> keys;
    TrustPolicy policy;
    std::vector<std::string> warnings;  // keys ignored, policy values not readable
};

FirmwareTrust LoadFirmwareTrust(const TrustLocations& locations);

// "NAME.dat" -> "NAME.dat.minisig": where a signature sits beside its file.
std::string SignaturePathFor(const std::string& firmwarePath);

// Checks the signature at `signaturePath` (or the one beside the file when
// empty) of the firmware file at `firmwarePath`, whose header and image were
// read as `header` and `image`: those are the bytes checked, so the bytes
// that go to the device are the bytes verified. Bytes of the file after the
// image, never programmed, are read from the file for the check.
SignatureVerdict CheckFirmwareSignature(const FirmwareTrust& trust, const std::string& firmwarePath,
                                        const FirmwareHeader& header, std::span<const std::uint8_t> image,
                                        const std::string& signaturePath = {});

// What the update request does with a verdict.
enum class TrustDecision {
    Go,                  // valid; or unsigned / untrusted key while signatures are not required
    RefuseBadSignature,  // damaged, or does not verify: never written, whatever the policy
    RefuseUnsigned,      // unsigned or untrusted key while the policy requires a signature
    RefuseUncheckable,   // a legacy signature over a file too large for that form: whatever the policy
};
TrustDecision DecideOnSignature(const FirmwareTrust& trust, const SignatureVerdict& verdict);
