#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FirmwareFile.h"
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

// The most a signature file may hold: a minisign signature is four short lines.
inline constexpr std::size_t MaxSignatureFile = 16 * 1024;

// Checks the signature at `signaturePath` (or the one beside the file when
// empty) of the firmware file at `firmwarePath`, whose header, image and
// tail were read as `header`, `image` and `tail` (ReadFirmwareImage, in one
// open): those are the bytes checked, so the bytes that go to the device are
// the bytes verified. The signature file is read once, and only when it is a
// regular file of at most MaxSignatureFile bytes; one that is not there is
// Unsigned (Damaged when named); one that is there but cannot be read is
// Damaged, and `unreadable`, when given, receives the file and why
// ("...: not a regular file"; left alone otherwise).
SignatureVerdict CheckFirmwareSignature(const FirmwareTrust& trust, const std::string& firmwarePath,
                                        const FirmwareHeader& header, std::span<const std::uint8_t> image,
                                        const FileTail& tail, const std::string& signaturePath = {},
                                        std::string* unreadable = nullptr);

// What the update request does with a verdict.
enum class TrustDecision {
    Go,                  // valid; or unsigned / untrusted key while signatures are not required
    RefuseBadSignature,  // damaged, or does not verify: never written, whatever the policy
    RefuseUnsigned,      // unsigned or untrusted key while the policy requires a signature
    RefuseUncheckable,   // a legacy signature over a file too large for that form: whatever the policy
};
TrustDecision DecideOnSignature(const FirmwareTrust& trust, const SignatureVerdict& verdict);
