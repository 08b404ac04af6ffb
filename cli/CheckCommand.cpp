// `check`: each attached device, its firmware and the newest release the
// catalogue offers it. Reads versions; writes nothing to any device.
#include <cstdio>

#include "catalogue/ReleaseChoice.h"
#include "cli/AttachedFirmware.h"
#include "cli/CatalogueAccess.h"
#include "cli/Command.h"
#include "cli/DeviceSession.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintError.h"
#include "cli/PrintableText.h"
#include "cli/TrustLoading.h"
#include "cli/VersionWords.h"
#include "hid/PermissionHint.h"
#include "protocol/Products.h"

namespace {

// One device and what the catalogue says of it. An empty newest means either that nothing newer
// was found or that there was no catalogue, so whoever shows it must know which.
struct DeviceFinding {
    AttachedFirmware device;
    std::optional<Release> newest;
    bool security = false;
};

nlohmann::ordered_json JsonFinding(const DeviceFinding& f)
{
    // Room for 0x, four digits and the terminator, 7 bytes in all; a 16-bit product ID never needs
    // more digits.
    char product[8];
    std::snprintf(product, sizeof product, "0x%04x", f.device.product);
    // The ordered JSON type keeps the keys in the order written here. A null newest also occurs
    // without a catalogue; the catalogue key of the whole object tells the two apart.
    return {{"device", f.device.name},
            {"route", f.device.route},
            {"product", product},
            {"version", VersionWordText(f.device.version)},
            {"newest", f.newest ? nlohmann::ordered_json(VersionWordText(f.newest->VersionWord())) : nullptr},
            {"securityFix", f.security},
            {"address", PrintableText(f.device.address)}};
}

// Whether another device of the same kind on the same route is attached:
// then each line names its device's address.
bool SeveralLike(const std::vector<DeviceFinding>& findings, const AttachedFirmware& device)
{
    // The device itself is in the list and counts as one, hence the test for more than one. With
    // two wired keyboards and one wireless, each wired one counts 2 and is named by address, while
    // the wireless one counts 1 and is not.
    int like = 0;
    // The names are C strings, so one side is made a std::string to compare the text and not the
    // pointers.
    for (const DeviceFinding& f : findings)
        like += f.device.name == std::string(device.name) && f.device.wireless == device.wireless ? 1 : 0;
    return like > 1;
}

// Builds a line such as "keyboard at 1-4.2 (wired)  firmware ...", with the address only when
// `named` is set.
std::string TextFinding(const DeviceFinding& f, bool haveCatalogue, bool named)
{
    std::string line = std::string(f.device.name) + (named ? " at " + PrintableText(f.device.address) : "") + " (" +
                       f.device.route + ")  firmware " + VersionWordText(f.device.version);
    // Stops after the firmware version, since "up to date" would claim something that was not
    // looked up.
    if (!haveCatalogue) return line;
    line += "  ";
    if (!f.newest) return line + "up to date";
    line += "update available: " + VersionWordText(f.newest->VersionWord());
    if (f.security) line += " (fixes a security fault)";
    return line;
}

// Loads the catalogue, probes the devices, pairs the two into findings, prints them and only then
// picks the exit status. So the output appears whatever that status is, once the backend has
// opened. No device outranks no catalogue, and that outranks an available update.
int RunCheck(DeviceSession& devices, const CommandArgs& args)
{
    std::string error;
    HidBackend* backend = devices.Backend(error);
    if (backend == nullptr) {
        PrintError(error);
        return ExitUsage;
    }
    const auto trust = LoadTrustForCommand();
    // Carries on without a catalogue, so the attached devices and their versions are still shown.
    // Its problems have already been printed by this call.
    const CommandCatalogue loaded = LoadCatalogueForCommand(*trust);
    const std::vector<AttachedFirmware> attached = ProbeEveryAttachedFirmware(*backend);
    std::vector<DeviceFinding> findings;
    for (const AttachedFirmware& device : attached) {
        DeviceFinding finding{device, std::nullopt, false};
        if (loaded.state.catalogue) {
            // A keyboard behind a dongle carries the keyboard's product ID, so it is matched with
            // the same releases as one on the cable.
            finding.newest = NewestReleaseFor(*loaded.state.catalogue, device.product, device.version);
            finding.security = FixesSecurityFault(*loaded.state.catalogue, device.product, device.version);
        }
        findings.push_back(finding);
    }
    if (args.Has("--json")) {
        // Made an array explicitly: a default JSON value is null, and with no devices the output
        // would then say null instead of [].
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const DeviceFinding& f : findings) list.push_back(JsonFinding(f));
        // The problem is reported beside the catalogue and not in place of it, because both are
        // present when a refresh failed but a cached catalogue could be used.
        const auto& c = loaded.state.catalogue;
        std::printf("%s\n", JsonLine({{"catalogue", c ? nlohmann::ordered_json{{"serial", c->serial},
                                                                            {"issued", c->issued},
                                                                            {"fromCache", loaded.state.fromCache}}
                                                      : nlohmann::ordered_json(nullptr)},
                                      {"problem", loaded.state.problem.empty() ? nlohmann::ordered_json(nullptr)
                                                                                : nlohmann::ordered_json(loaded.state.problem)},
                                      {"devices", list}})
                                .c_str());
    } else {
        for (const DeviceFinding& f : findings)
            std::printf("%s\n", TextFinding(f, loaded.state.catalogue.has_value(), SeveralLike(findings, f.device)).c_str());
    }
    // Tests the probe's list, which lacks devices that could not be opened; the hint about
    // permissions is asked for in this case.
    if (attached.empty()) {
        PrintError("no keyboard or dongle found");
        const std::string hint = PermissionHint(*backend, VendorId);
        if (!hint.empty()) PrintError(hint);
        return ExitNoDevice;
    }
    // Must come before the loop: without a catalogue every newest is empty, and the command would
    // end with ExitDone as if nothing needed updating.
    if (!loaded.state.catalogue) return ExitNoCatalogue;
    // One device with a newer release is enough, whatever the others have.
    for (const DeviceFinding& f : findings)
        if (f.newest) return ExitUpdateAvailable;
    return ExitDone;
}

}  // namespace

Command CheckCommand()
{
    return {"check", "look in the maker's catalogue for newer firmware",
            "usage: corvane-fw check [--json]\n"
            "\n"
            "Fetches the maker's signed firmware catalogue (one GET of a static\n"
            "file, and of its signature), checks it, and shows each attached device\n"
            "with its firmware, the newest release for it and whether that fixes a\n"
            "security fault (with several of a kind, each named by its address).\n"
            "Writes nothing to any device. Where the catalogue is\n"
            "and whether the tool may go online is the administrator's (see\n"
            "\"corvane-fw policy\"), else CORVANE_CATALOGUE_URL, else built in.\n"
            "\n"
            "  --json   print one JSON object instead of text\n"
            "\n"
            "Exit status: 0 nothing to update; 10 an update is available; 3 no\n"
            "device found; 8 no catalogue to go on with (none set, the policy keeps\n"
            "the tool offline, or none could be fetched and believed, nor cached).\n",
            {{"--json"}, {}, 0, 0},
            RunCheck};
}
