// `verify` and `policy`: what the tool trusts, without touching a device.
#include <cstdio>

#include "system/AbsolutePath.h"
#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintError.h"
#include "cli/PrintableText.h"
#include "cli/TrustLoading.h"
#include "image/FirmwareFile.h"

std::shared_ptr<const FirmwareTrust> LoadTrustForCommand()
{
    // Held const behind a shared pointer because `update` hands the same object to the options of
    // each device's assembly while still using it itself.
    auto trust = std::make_shared<const FirmwareTrust>(LoadFirmwareTrust(SystemTrustLocations()));
    for (const std::string& warning : trust->warnings) PrintError("trust: " + warning);
    return trust;
}

namespace {

// Reads the firmware first, so a broken file ends with ExitBadFile before any key is loaded.
// positional[0] is taken without a check, so a FILE must have been given before this runs.
int RunVerify(DeviceSession&, const CommandArgs& args)
{
    const std::string path = AbsolutePath(args.positional[0]);
    FirmwareImage firmware;
    if (ReadFirmwareImage(path, firmware) != ImageReadResult::Ok) {
        PrintError("cannot read " + path + " as a whole firmware file");
        return ExitBadFile;
    }
    const auto trust = LoadTrustForCommand();
    // AbsolutePath is applied only to a SIG that was given; otherwise the check receives an empty
    // path, the case in which the usage text promises FILE.minisig.
    const std::string signature = args.values.count("--signature") ? AbsolutePath(args.Value("--signature")) : "";
    std::string unreadable;
    const SignatureVerdict verdict =
        CheckFirmwareSignature(*trust, path, firmware.header, firmware.image, firmware.tail, signature, &unreadable);
    // An unreadable signature file is only reported here; the exit status still comes from the
    // verdict alone.
    if (!unreadable.empty()) PrintError("cannot read the signature " + unreadable);
    // The JSON object has the same three keys for every verdict, with null for what is not known,
    // while the text form leaves such lines out. The signer is given only for a valid signature.
    // Wrapping the strings in ordered_json lets them share a conditional with nullptr and makes
    // that nullptr a JSON null.
    if (args.Has("--json")) {
        std::printf("%s\n", JsonLine({{"signature", SignatureStateName(verdict.state)},
                                      {"keyId", verdict.keyId.empty() ? nullptr : nlohmann::ordered_json(verdict.keyId)},
                                      {"signer", verdict.state == SignatureState::Valid
                                                     ? nlohmann::ordered_json(verdict.signer)
                                                     : nullptr}})
                                .c_str());
    } else {
        std::printf("signature     %s\n", SignatureStateName(verdict.state));
        if (!verdict.keyId.empty()) std::printf("key ID        %s\n", verdict.keyId.c_str());
        if (verdict.state == SignatureState::Valid)
            std::printf("signed by     %s\n", PrintableText(verdict.signer).c_str());
    }
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // new state. Unsigned and UntrustedKey leave the switch for ExitBadFile below: a file without
    // a signature ends with 4, one whose signature does not match with 7.
    switch (verdict.state) {
    case SignatureState::Valid: return ExitDone;
    case SignatureState::Damaged:
    case SignatureState::Invalid:
    case SignatureState::LegacyTooLarge: return ExitRefused;  // what `update` does with it
    case SignatureState::Unsigned:
    case SignatureState::UntrustedKey: break;
    }
    return ExitBadFile;
}

// Shows the policy and ends with ExitDone even when some values could not be read. Those are
// listed under "problems" in the JSON form; the text form leaves them to the warnings
// LoadTrustForCommand has already printed.
int RunPolicy(DeviceSession&, const CommandArgs& args)
{
    const auto trust = LoadTrustForCommand();
    const std::string keyFolder = SystemTrustLocations().keyFolder;
    if (args.Has("--json")) {
        nlohmann::ordered_json settings = nlohmann::ordered_json::object();
        for (const PolicySetting* s : trust->policy.All())
            settings[s->name] = {{"value", s->value}, {"source", s->source}};
        // The catalogue URL holds text rather than yes or no, so it is not among All() and is
        // added separately. An empty value appears as null here and as "none" in the text form.
        const PolicyText& url = trust->policy.catalogueUrl;
        settings[url.name] = {{"value", url.value.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(url.value)},
                              {"source", url.source}};
        std::printf("%s\n", JsonLine({{"settings", settings}, {"trustedKeys", trust->keys.size()},
                                      {"keyFolder", keyFolder}, {"problems", trust->policy.problems}})
                                .c_str());
        return ExitDone;
    }
    // Names are padded to 22 characters plus a space, so values start after 23;
    // RequireSignedFirmware (21) still fits. The "trusted keys" literal below carries its own
    // spaces to reach the same column, so a new width must be changed there as well.
    for (const PolicySetting* s : trust->policy.All()) {
        std::printf("%-22s %-4s (%s)\n", s->name, s->value ? "yes" : "no", PrintableText(s->source).c_str());
    }
    const PolicyText& url = trust->policy.catalogueUrl;
    std::printf("%-22s %s (%s)\n", url.name, url.value.empty() ? "none" : PrintableText(url.value).c_str(),
                PrintableText(url.source).c_str());
    std::printf("trusted keys           %zu (built in, and %s)\n", trust->keys.size(),
                PrintableText(keyFolder).c_str());
    return ExitDone;
}

}  // namespace

// Options without a value stand in the first list and are asked for with Has; those with one stand
// in the second and are read with Value. A new option needs its list entry, its help line and its
// handling in RunVerify. The exit statuses described here mirror the switch there.
Command VerifyCommand()
{
    return {"verify", "check a firmware file's signature",
            "usage: corvane-fw verify FILE [--signature SIG] [--json]\n"
            "\n"
            "Checks the firmware file's minisign signature (FILE.minisig beside it,\n"
            "or SIG) with the keys the tool trusts, and shows the result, the\n"
            "signature's key ID and, for a valid one, who signed it. Touches no\n"
            "device.\n"
            "\n"
            "  --signature SIG   the signature file, when not beside FILE\n"
            "  --json            print one JSON object instead of text\n"
            "\n"
            "Exit status: 0 only for a valid signature by a trusted key; 7 for a\n"
            "signature that is damaged or does not match, or a legacy (minisign -l)\n"
            "one over a file of more than 65,000 bytes, which is checked only up to\n"
            "there; 4 for a file that is not signed by a trusted key, or cannot be\n"
            "read.\n",
            {{"--json"}, {"--signature"}, 1, 1},
            RunVerify};
}

// RunPolicy prints whatever settings the policy holds, but the names in this help are written out,
// so a new setting has to be added here by hand.
Command PolicyCommand()
{
    return {"policy", "show the administrator's settings in force",
            "usage: corvane-fw policy [--json]\n"
            "\n"
            "Shows each setting (RequireSignedFirmware, KeepUpdateRecords,\n"
            "AllowWirelessUpdates, AllowOnlineCatalogue, CatalogueUrl), its value and\n"
            "where it came from: the default,\n"
            "a line of /etc/corvane-keyboard-update/policy.conf (Linux), or a value\n"
            "under HKLM\\SOFTWARE\\Policies\\Corvane\\Keyboard Update (Windows). A value\n"
            "that cannot be read takes its safe reading and is reported on stderr.\n"
            "\n"
            "  --json   print one JSON object instead of text\n",
            {{"--json"}, {}, 0, 0},
            RunPolicy};
}
