// `pack`: makes a firmware file from a raw image, for tests, the demo and
// people who build their own firmware.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/FileDescriptors.h"
#include "cli/PrintError.h"
#include "cli/VersionWords.h"
#include "image/FirmwareFormat.h"
#include "trust/SignatureCheck.h"
#include "system/OpenablePath.h"

namespace {

struct PackRequest {
    std::uint16_t version = 0;
    std::uint16_t beta = 0;
    std::uint32_t productId = 0;
};

// Parses all three values before it gives up, so one run reports each bad option. On failure
// `request` is left untouched.
bool ParseRequest(const CommandArgs& args, PackRequest& request)
{
    // The version is kept in hundredths: 1.05 becomes 105, and 655.35 becomes 65535, the most that
    // 16 bits hold.
    const auto version = ParseVersionNumber(args.Value("--version"));
    const auto beta = ParseNumber(args.Value("--beta", "0"), 0xFFFF);
    const auto productId = ParseNumber(args.Value("--pid"), 0xFFFFFFFF);
    if (!version) PrintError("--version wants a version like 1.05 (at most two decimals, up to 655.35)");
    if (!beta) PrintError("--beta wants a number from 0 to 65535");
    if (!productId) PrintError("--pid wants a product ID like 0x7a11");
    if (!version || !beta || !productId) return false;
    // The cast loses nothing, since the beta number was parsed with 0xFFFF as its upper limit.
    request = {*version, static_cast<std::uint16_t>(*beta), *productId};
    return true;
}

// Creates `path` only when it does not exist yet, unless `overwrite`.
bool WriteNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes, bool overwrite)
{
    const int fd = OpenForWriting(path, overwrite);
    if (fd < 0) return false;
    std::size_t done = 0;
    // A write may take fewer bytes than it was offered, so the loop goes on from what was really
    // taken. A file of 2.5 MiB needs at least three calls: 1, 1 and 0.5 MiB.
    while (done < bytes.size()) {
        // At most 1 MiB a call: Windows' write takes an unsigned int count.
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        const auto written = ::write(fd, bytes.data() + done, chunk);
        // Zero ends the loop as an error does, since it would otherwise repeat without progress.
        // `done` then falls short of the size, which the return below turns into a failure.
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    // The close comes first in the condition so that it also happens after a short write. Its
    // result counts because some systems report a write error only at that point.
    return ::close(fd) == 0 && done == bytes.size();
}

// Arguments, an existing output, the image and its size are checked in that order, all before the
// output is opened, so a refusal at any of them leaves OUT.dat as it was.
int RunPack(DeviceSession&, const CommandArgs& args)
{
    const std::string& imagePath = args.positional[0];
    const std::string& outPath = args.positional[1];
    PackRequest request;
    if (!ParseRequest(args, request)) return ExitUsage;
    std::error_code ignored;
    // This early look gives a clear message and the usage status before the image is read. If the
    // look itself fails, the path counts as absent and the opening in WriteNewFile decides.
    if (!args.Has("--force") && std::filesystem::exists(OpenablePath(outPath), ignored)) {
        PrintError(outPath + " exists; pass --force to overwrite it");
        return ExitUsage;
    }
    // Binary mode keeps Windows from translating line endings inside the image.
    std::ifstream in(OpenablePath(imagePath), std::ios::binary);
    if (!in) {
        PrintError("cannot read " + imagePath);
        return ExitBadFile;
    }
    // The stream buffer iterator takes raw bytes and skips no whitespace. An empty image gives an
    // empty vector and is accepted.
    const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    // Keeps header and image together within 32 bits: with the 28-byte header, the largest image
    // is 4294967267 bytes. Subtracting on the right avoids a sum that could wrap where size_t has
    // 32 bits.
    if (image.size() > 0xFFFFFFFFu - ImageOffset) {
        PrintError(imagePath + " is too large for a firmware file");
        return ExitBadFile;
    }
    const std::vector<std::uint8_t> file = FirmwareFileBytes(request.version, request.beta, request.productId, image);
    if (!WriteNewFile(outPath, file, args.Has("--force"))) {
        PrintError("cannot write " + outPath);
        return ExitBadFile;
    }
    // The version is parsed back from the finished bytes, so the line shows what the file holds
    // rather than what was typed.
    std::printf("%s: firmware %s for product 0x%x, %zu image bytes\n", outPath.c_str(),
                VersionWordText(ParseFirmwareHeader(file)->versionWord()).c_str(), request.productId, image.size());
    // minisign -l would make a signature that minisign accepts and the tool
    // cannot check: the maker learns it here, not from their users.
    if (file.size() > LegacySignatureLimit)
        PrintError("note: " + outPath + " is " + std::to_string(file.size()) +
                   " bytes: sign it in minisign's default form (minisign -S, without -l); a legacy "
                   "signature (-l) is checked only for files of up to 65,000 bytes, and a larger file "
                   "signed so is refused");
    // The note about legacy signatures does not change the status, since the file has been written
    // in full.
    return ExitDone;
}

}  // namespace

Command PackCommand()
{
    // RunPack indexes two positional arguments without checking, so the count of exactly two given
    // at the end of this entry must stay in step with it.
    return {"pack", "make a firmware file from a raw image",
            "usage: corvane-fw pack IN.bin OUT.dat --version 1.05 [--beta N] --pid 0x7a11 [--force]\n"
            "\n"
            "Writes OUT.dat: a 28-byte header followed by the bytes of IN.bin.\n"
            "The header holds the version in hundredths (2 bytes), the beta number\n"
            "(2 bytes), four zero bytes, the image size (4 bytes), the product ID\n"
            "(4 bytes) and twelve zero bytes, all little-endian.\n"
            "\n"
            "Sign OUT.dat in minisign's default form (minisign -S): a legacy\n"
            "signature (-l) is checked only for files of up to 65,000 bytes, and\n"
            "pack says so when OUT.dat is larger.\n"
            "\n"
            "  --version V   firmware version, e.g. 1.05 (at most two decimals)\n"
            "  --beta N      beta number, 0 (the default) for a release\n"
            "  --pid P       product ID: 0x7a11 the keyboard, 0x7a17 the dongle\n"
            "  --force       overwrite OUT.dat when it exists\n"
            "\n"
            "Exit status: 0 done, 2 wrong arguments or OUT.dat exists without\n"
            "--force, 4 IN.bin cannot be read or OUT.dat cannot be written.\n",
            {{"--force"}, {"--version", "--beta", "--pid"}, 2, 2},
            RunPack};
}
