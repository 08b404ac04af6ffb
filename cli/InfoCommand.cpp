// `info`: what a firmware file holds, without touching any device.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "bytes/Crc16.h"
#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintError.h"
#include "cli/VersionWords.h"
#include "engine/VersionTexts.h"
#include "image/FirmwareFile.h"
#include "cli/PrintableText.h"
#include "cli/TrustLoading.h"

namespace {

// The defaults describe a file shorter than its image: RunInfo fills the CRC and the signature
// only after the header read has found the whole image, and both printers show what is left unset
// as missing.
struct FileFacts {
    FirmwareHeader header;
    std::uint64_t length = 0;
    bool wholeImage = false;
    std::optional<std::uint16_t> imageCrc;  // only for a whole image
    SignatureVerdict signature;              // checked only for a whole image
};

// The signature beside the file, checked over the file as read whole.
SignatureVerdict SignatureOf(const std::string& path)
{
    FirmwareImage firmware;
    // A file that cannot be read whole gives the default verdict and no message of its own; the
    // header facts are still printed.
    if (ReadFirmwareImage(path, firmware) != ImageReadResult::Ok) return {};
    std::string unreadable;
    SignatureVerdict verdict = CheckFirmwareSignature(*LoadTrustForCommand(), path, firmware.header,
                                                      firmware.image, firmware.tail, {}, &unreadable);
    // A signature that could not be read is reported here, beside the facts, and the verdict is
    // still returned for printing.
    if (!unreadable.empty()) PrintError("cannot read the signature " + unreadable);
    return verdict;
}

// CRC-16 over the image bytes, read a block at a time through the same open
// as the header (locked, regular files only, so nothing swapped in between
// can block the read): images are at most a few hundred KiB, the size of the
// device's flash.
std::optional<std::uint16_t> WholeImageCrc(const std::string& path, std::uint32_t imageSize)
{
    std::vector<std::uint8_t> image(imageSize);
    // The position has 64 bits so that adding a block to it cannot wrap round for a size near the
    // 32-bit limit, which would keep the loop from ending.
    for (std::uint64_t at = 0; at < imageSize; at += MaxImageRange) {
        const auto address = static_cast<std::uint32_t>(at);
        // The last block is cut to what remains. If a block were 1000 bytes, an image of 2500
        // would be read as 1000, 1000 and 500. One failed block gives no CRC at all, as a CRC over
        // part of the image would mislead.
        const std::uint32_t size = std::min(MaxImageRange, imageSize - address);
        if (!ReadImageRange(path, address, size, image.data() + at)) return std::nullopt;
    }
    return Crc16(image.data(), static_cast<std::int32_t>(imageSize));
}

// Shared by both printers so they agree on the form: four hex digits with leading zeros, so 0xab
// shows as "0x00ab". PrintJson tests for a missing CRC itself and never prints the dash.
std::string CrcText(const std::optional<std::uint16_t>& crc) { return crc ? Format("0x%04x", *crc) : "-"; }

void PrintText(const FileFacts& facts)
{
    const FirmwareHeader& h = facts.header;
    std::printf("version       %s\n", VersionWordText(h.versionWord()).c_str());
    std::printf("product ID    0x%x\n", h.filePid());
    std::printf("image size    %u bytes\n", h.imageSize());
    // The cast matches %llu, since the 64-bit type is a different one from system to system.
    std::printf("file length   %llu bytes\n", static_cast<unsigned long long>(facts.length));
    std::printf("whole image   %s\n", facts.wholeImage ? "yes" : "no");
    std::printf("image CRC-16  %s\n", CrcText(facts.imageCrc).c_str());
    std::printf("signature     %s\n", SignatureStateName(facts.signature.state));
    // The key ID is shown whenever there is one, even if the check failed, to tell which key was
    // meant. The signer's name needs a valid signature, as without one nothing vouches for it.
    if (!facts.signature.keyId.empty()) std::printf("key ID        %s\n", facts.signature.keyId.c_str());
    if (facts.signature.state == SignatureState::Valid)
        std::printf("signed by     %s\n", PrintableText(facts.signature.signer).c_str());
}

void PrintJson(const FileFacts& facts)
{
    const FirmwareHeader& h = facts.header;
    // Every key is present in each output, with null where a fact is missing, so a script need not
    // test for absent keys. The beta number has its own key here, while the text form shows it
    // within the version.
    const nlohmann::ordered_json json = {
        {"version", FormatVersionNumber(h.version())}, {"beta", h.beta()},
        {"productId", Format("0x%x", h.filePid())}, {"imageSize", h.imageSize()}, {"fileLength", facts.length},
        {"wholeImage", facts.wholeImage},
        {"imageCrc16", facts.imageCrc ? nlohmann::ordered_json(CrcText(facts.imageCrc)) : nullptr},
        {"signature", SignatureStateName(facts.signature.state)},
        {"keyId", facts.signature.keyId.empty() ? nullptr : nlohmann::ordered_json(facts.signature.keyId)},
        {"signer", facts.signature.state == SignatureState::Valid ? nlohmann::ordered_json(facts.signature.signer)
                                                                  : nullptr}};
    std::printf("%s\n", JsonLine(json).c_str());
}

int RunInfo(DeviceSession&, const CommandArgs& args)
{
    // Reading the first argument without a test relies on InfoCommand asking for exactly one.
    const std::string& path = args.positional[0];
    FileFacts facts;
    // The length is passed back for short files too: the message about a missing header prints it.
    switch (ReadFirmwareHeader(path, facts.header, &facts.length)) {
    case HeaderReadResult::CannotOpen:
        PrintError("cannot open " + path);
        return ExitBadFile;
    case HeaderReadResult::TooShortForHeader:
        PrintError(Format("%s holds %llu bytes, fewer than the 28-byte header", path.c_str(),
                          static_cast<unsigned long long>(facts.length)));
        return ExitBadFile;
    // The header is complete in this case, so its facts are still printed; the error and
    // ExitBadFile follow after them.
    case HeaderReadResult::TooShortForImage:
        break;
    case HeaderReadResult::Ok:
        facts.wholeImage = true;
        facts.imageCrc = WholeImageCrc(path, facts.header.imageSize());
        facts.signature = SignatureOf(path);
        break;
    }
    if (args.Has("--json")) PrintJson(facts);
    else PrintText(facts);
    // The exit status depends on the file's length against its header alone. A signature that is
    // not valid shows in the output but still ends in ExitDone.
    if (facts.wholeImage) return ExitDone;
    PrintError("the file holds fewer bytes than the image its header announces");
    return ExitBadFile;
}

}  // namespace

Command InfoCommand()
{
    // The numbers 1 and 1 are the least and most positional arguments: one file, no more.
    return {"info", "show what a firmware file holds",
            "usage: corvane-fw info FILE [--json]\n"
            "\n"
            "Shows the firmware file's header (version, beta, product ID, image\n"
            "size), the file's length, whether it holds the whole image its header\n"
            "announces, the CRC-16 (MODBUS) of that image, and its signature's\n"
            "state, key ID and signer (see \"corvane-fw verify --help\"). Touches no\n"
            "device.\n"
            "\n"
            "  --json   print one JSON object instead of text\n"
            "\n"
            "Exit status: 0 for a whole firmware file, 4 when the file cannot be\n"
            "read or holds less than its header announces.\n",
            {{"--json"}, {}, 1, 1},
            RunInfo};
}
