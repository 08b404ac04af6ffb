/*
 * Times the check of a firmware file's signature on a key pair and a signature made on the spot.
 * MeasureSignatureCheck runs the minisign tool in the folder of the bench firmware, trusts the new
 * public key, and has MedianCheckMs time the check. A failure on the way leaves the result at -1,
 * so the caller must test for a negative figure before using it.
 */
#include "bench/SignatureCheckCost.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "bench/BenchFirmware.h"
#include "image/FirmwareFile.h"
#include "protocol/Products.h"
#include "trust/FirmwareTrust.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Median of five checks with `signature`; -1 unless each finds it valid.
double MedianCheckMs(const FirmwareTrust& trust, const std::string& path, const FirmwareImage& firmware,
                     const std::string& signature)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const SignatureVerdict verdict = CheckFirmwareSignature(trust, path, firmware.header, firmware.image, firmware.tail, signature);
        // The clock is read before the verdict is looked at, so only the check itself is timed.
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (verdict.state != SignatureState::Valid) return -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

SignatureCheckCost MeasureSignatureCheck(unsigned imageSize)
{
    SignatureCheckCost cost;
    BenchFirmware file(105, KeyboardPid, imageSize);
    const std::string dir = std::filesystem::path(file.Path()).parent_path().string();
    const std::string quiet = " >/dev/null 2>&1";
    const std::string keys = " -p '" + dir + "/bench.pub' -s '" + dir + "/bench.key'";
    // -W makes a key without a password, so no prompt can stop the run.
    if (std::system(("minisign -G -W" + keys + quiet).c_str()) != 0) return cost;
    const std::string sign = "minisign -S -s '" + dir + "/bench.key' -m '" + file.Path() + "'";
    const bool signedIt = std::system((sign + " -x '" + dir + "/ed.minisig'" + quiet).c_str()) == 0;
    FirmwareTrust trust;
    // If the key does not parse, the trust stays without keys and the check below cannot end as
    // Valid, which gives -1.
    if (const auto key = ParseMinisignPublicKey(ReadAll(dir + "/bench.pub")); key) trust.keys.push_back(*key);
    FirmwareImage firmware;
    if (signedIt && ReadFirmwareImage(file.Path(), firmware) == ImageReadResult::Ok)
        cost.prehashedMs = MedianCheckMs(trust, file.Path(), firmware, dir + "/ed.minisig");
    // remove() returns false without throwing for an absent file, such as ed.minisig after a
    // failed signing.
    for (const char* name : {"bench.pub", "bench.key", "ed.minisig"})
        std::filesystem::remove(dir + "/" + name);
    return cost;
}
