// `catalogue make FOLDER`: for makers, catalogue.json and its signature
// from a folder of signed firmware files.
#include <chrono>
#include <cstdio>
#include <ctime>

#include "catalogue/CatalogueCheck.h"
#include "catalogue/CatalogueParser.h"
#include "system/AbsolutePath.h"
#include "cli/CatalogueMake.h"
#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/PrintError.h"
#include "cli/RunProgram.h"
#include "cli/TrustLoading.h"
#include "cli/VersionWords.h"
#include "net/CacheFiles.h"

namespace {

// The date in UTC, so it does not depend on the time zone of the maker's machine. Text such as
// 2027-01-01 takes 10 characters and a terminator, which fits the 16.
std::string Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    // The two systems' functions take their arguments in opposite order.
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// The keys a file's signature may be by: the tool's, and the maker's own public key.
bool SigningKeys(const CommandArgs& args, std::vector<MinisignPublicKey>& keys, std::string& error)
{
    // The tool's own keys stay in the list beside the maker's key. RunMake uses this one list
    // twice: for the firmware files' signatures and for the finished catalogue's.
    keys = LoadTrustForCommand()->keys;
    if (args.values.count("--public-key") == 0) return true;
    const auto text = ReadCacheFile(AbsolutePath(args.Value("--public-key")), 4096);
    // A file that cannot be read and a text that is no key both leave this empty, so they share
    // one message.
    const auto key = text ? ParseMinisignPublicKey(*text) : std::nullopt;
    if (!key) {
        error = "catalogue make: " + args.Value("--public-key") + " is not a minisign public key";
        return false;
    }
    keys.push_back(*key);
    return true;
}

// The serial: given, else one above the catalogue already in the folder.
bool SerialFor(const CommandArgs& args, const std::string& existing, std::uint64_t& serial, std::string& error)
{
    if (args.values.count("--serial") != 0) {
        const auto given = ParseNumber(args.Value("--serial"), 0xFFFFFFFF);
        // Zero is refused so that a given serial starts at 1, as the counted ones do.
        if (!given || *given == 0) {
            error = "catalogue make: --serial takes a whole number from 1";
            return false;
        }
        serial = *given;
        return true;
    }
    Catalogue previous;
    const auto text = ReadCacheFile(existing, MaxCatalogueBytes);
    // An existing catalogue with serial 7 gives 8. A missing one, or one that does not parse,
    // counts as a first catalogue and gives 1.
    serial = text && ParseCatalogue(*text, previous, error) ? previous.serial + 1 : 1;
    // An old catalogue that does not parse is no failure here, so the parser's reason must not
    // linger and turn up in a later message.
    error.clear();
    return true;
}

// Settles keys and serial, gathers the releases, parses the new text back, writes it, has minisign
// sign it and checks that signature. The order matters: a refused firmware file or an unparsable
// text ends the run before catalogue.json is written.
int RunMake(const CommandArgs& args)
{
    // positional[0] is the word "make"; RunCatalogue has made sure that there are exactly two.
    const std::string folder = AbsolutePath(args.positional[1]);
    const std::string path = folder + "/catalogue.json";
    std::string error;
    std::vector<MinisignPublicKey> keys;
    Catalogue catalogue;
    catalogue.issued = Today();
    if (!SigningKeys(args, keys, error) || !SerialFor(args, path, catalogue.serial, error)) {
        PrintError(error);
        return ExitUsage;
    }
    if (!ReleasesOfFolder(folder, keys, catalogue.issued, catalogue.releases, error)) {
        PrintError("catalogue make: " + error);
        return ExitBadFile;
    }
    const std::string text = CatalogueText(catalogue);
    Catalogue check;
    // The generated text must pass the tool's own parser before it may replace the catalogue in
    // the folder; the write is not tried when parsing fails.
    if (!ParseCatalogue(text, check, error) || !WriteCacheFile(path, text, error)) {
        PrintError("catalogue make: " + error);
        return ExitBadFile;
    }
    // Passed with -t, this becomes minisign's trusted comment, which the signature covers:
    // "catalogue serial 8, issued 2027-01-01", for example.
    const std::string comment = "catalogue serial " + std::to_string(catalogue.serial) + ", issued " + catalogue.issued;
    const int signedStatus = RunProgram("minisign", {"-S", "-s", AbsolutePath(args.Value("--key")), "-m", path,
                                                     "-x", path + ".minisig", "-t", comment},
                                        error);
    const auto signature = ReadCacheFile(path + ".minisig", 4096);
    // An exit status of 0 is not enough. The signature is read back and checked against the text
    // in memory with the same keys, so a secret key whose public half is not among them ends in
    // ExitRefused.
    if (signedStatus != 0 || !signature ||
        CheckCatalogue(text, *signature, keys, 0).refusal != CatalogueRefusal::None) {
        PrintError("catalogue make: minisign did not sign " + path + " with a key the files were checked with" +
                   (error.empty() ? "" : ": " + error));
        return ExitRefused;
    }
    std::printf("%s: serial %llu, %zu releases, signed\n", path.c_str(),
                static_cast<unsigned long long>(catalogue.serial), catalogue.releases.size());
    return ExitDone;
}

// Checks what the syntax table cannot express: that the first word is "make" and that --key was
// given. The device session is not used, so no HID backend is opened.
int RunCatalogue(DeviceSession&, const CommandArgs& args)
{
    if (args.positional.size() != 2 || args.positional[0] != "make" || args.values.count("--key") == 0) {
        PrintError("catalogue: usage: corvane-fw catalogue make FOLDER --key SECRET.key [--public-key KEY.pub] [--serial N]");
        return ExitUsage;
    }
    return RunMake(args);
}

}  // namespace

Command CatalogueCommand()
{
    // The limits 2 and 2 stand for "make" and the folder. --key is listed as an option like the
    // others; RunCatalogue is what makes it mandatory.
    return {"catalogue", "for makers: build and sign the firmware catalogue of a folder",
            "usage: corvane-fw catalogue make FOLDER --key SECRET.key [--public-key KEY.pub] [--serial N]\n"
            "\n"
            "Writes FOLDER/catalogue.json, listing each FOLDER/NAME.dat with its\n"
            "product, version, sizes and SHA-256, and signs it with minisign and\n"
            "SECRET.key into catalogue.json.minisig (minisign asks for the key's\n"
            "password). Every NAME.dat must have a valid signature NAME.dat.minisig\n"
            "by a key the tool trusts or KEY.pub, else nothing is written. A file\n"
            "NAME.dat.release gives its date, whether it fixes a security fault and\n"
            "its notes (\"date = 2027-01-01\", \"security = yes\", \"en = ...\",\n"
            "\"zh = ...\"). The serial is N, or one above that of the catalogue\n"
            "already in FOLDER, else 1. docs/catalogue.md describes the file.\n"
            "\n"
            "Exit status: 0 written and signed; 2 wrong arguments; 4 a file cannot\n"
            "be listed (not a firmware file, no valid signature); 7 signing failed.\n",
            {{}, {"--key", "--public-key", "--serial"}, 2, 2},
            RunCatalogue};
}
