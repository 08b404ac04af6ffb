#pragma once

// What checking a firmware file's minisign signature costs: the median of a
// few checks of a file signed by the minisign tool (-1 when minisign is
// missing or the check does not find the signature valid).
struct SignatureCheckCost {
    double prehashedMs = -1;  // "ED": BLAKE2b-512 of the file, then Ed25519
    // The legacy form ("Ed") is taken for files up to 65000 bytes only
    // (trust/SignatureCheck.cpp): a 16 MiB file has no legacy figure.
};

SignatureCheckCost MeasureSignatureCheck(unsigned imageSize);
