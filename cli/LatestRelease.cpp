/*
 * Turns a request for the newest or a named release into a downloaded file ready to be written, or
 * into an exit status that ends the command. The version text is checked first, then the devices
 * are probed, and only then is the catalogue loaded, so a typing mistake or a missing device costs
 * no download. The first device in scope for which the catalogue has a suitable release decides
 * the choice. Nothing here writes to a device; the caller goes on only when the status is still
 * -1.
 */
#include "cli/LatestRelease.h"

#include <cstdio>

#include "catalogue/ReleaseChoice.h"
#include "cli/AttachedFirmware.h"
#include "cli/CatalogueAccess.h"
#include "cli/ExitStatus.h"
#include "cli/PrintError.h"
#include "cli/PrintableText.h"
#include "cli/VersionWords.h"

namespace {

// An empty message ends quietly, for cases where the result is good or the text has been printed
// already.
LatestChoice Ending(int status, const std::string& message)
{
    if (!message.empty()) PrintError(message);
    LatestChoice choice;
    choice.status = status;
    return choice;
}

// "1.05" or "1.05 beta:2" (as the tool shows versions) as a version word.
std::optional<std::uint32_t> ParseVersionWord(const std::string& text)
{
    const std::size_t beta = text.find(" beta:");
    // Without a beta part the position is npos, and the cut then takes the whole text.
    const auto number = ParseVersionNumber(text.substr(0, beta));
    if (!number) return std::nullopt;
    if (beta == std::string::npos) return *number;
    const auto betaNumber = ParseNumber(text.substr(beta + 6), 0xFFFF);
    if (!betaNumber) return std::nullopt;
    // The version number lies in the low 16 bits and the beta above it, so "1.07 beta:2" is the
    // number for 1.07 with 0x20000 added. The limit of 0xFFFF keeps the beta from running out of
    // the word.
    return *number | *betaNumber << 16;
}

// The devices the route would update: the keyboard through the dongle, or
// what is on the cable (the keyboard first).
std::vector<AttachedFirmware> OnTheRoute(HidBackend& backend, bool wireless)
{
    std::vector<AttachedFirmware> onRoute;
    for (const AttachedFirmware& device : ProbeAttachedFirmware(backend))
        if (device.wireless == wireless) onRoute.push_back(device);
    return onRoute;
}

// With --device or --all: the devices of the route with their addresses,
// only the one at `address` when one is named.
std::vector<AttachedFirmware> InScope(HidBackend& backend, bool wireless, const LatestScope& scope)
{
    std::vector<AttachedFirmware> inScope;
    // The route always has to match; an empty address or a product of 0 lets every device pass
    // that test.
    for (const AttachedFirmware& device : ProbeEveryAttachedFirmware(backend))
        if (device.wireless == wireless && (scope.address.empty() || device.address == scope.address) &&
            (scope.product == 0 || device.product == scope.product))
            inScope.push_back(device);
    return inScope;
}

std::string NoDeviceText(bool wireless, const LatestScope& scope)
{
    if (scope.address.empty())
        return wireless ? "no keyboard linked to a dongle" : "no keyboard or dongle on the cable";
    return (wireless ? "no dongle with a linked keyboard is attached at " : "no keyboard or dongle is attached at ") +
           PrintableText(scope.address) + "; nothing was written";
}

}  // namespace

LatestChoice ChooseLatestRelease(HidBackend& backend, const FirmwareTrust& trust, bool wireless,
                                 const std::string& version, std::uint16_t uiLanguage, const LatestScope& scope,
                                 const CommandCatalogue* given)
{
    const bool scoped = scope.all || !scope.address.empty();
    std::optional<std::uint32_t> wanted;
    // The assignment inside the condition is meant: it keeps the parsed word and tests it at once.
    // An empty version leaves `wanted` unset, which asks for the newest release.
    if (!version.empty() && !(wanted = ParseVersionWord(version)))
        return Ending(ExitUsage, "update: --version takes a version such as 1.07 or \"1.07 beta:2\"");
    const std::vector<AttachedFirmware> devices = scoped ? InScope(backend, wireless, scope) : OnTheRoute(backend, wireless);
    if (devices.empty()) return Ending(ExitNoDevice, NoDeviceText(wireless, scope));
    CommandCatalogue loadedHere;
    if (given == nullptr) loadedHere = LoadCatalogueForCommand(trust);
    // Both sources are reached through one reference. `loadedHere` lives to the end of the
    // function, so the reference stays good through the download.
    const CommandCatalogue& loaded = given != nullptr ? *given : loadedHere;
    if (!loaded.state.catalogue) return Ending(ExitNoCatalogue, "nothing was written to the device");
    std::optional<Release> release;
    for (const AttachedFirmware& device : devices) {
        // A named version is looked up by product alone and may be older than the device's;
        // otherwise the device's own version is the bar to pass. With 1.07 the newest and
        // keyboards at 1.07 and 1.05, the first finds nothing and the second picks 1.07.
        release = wanted ? ReleaseAt(*loaded.state.catalogue, device.product, *wanted)
                         : NewestReleaseFor(*loaded.state.catalogue, device.product, device.version);
        if (release) break;
    }
    // ExitDone alone would look like success, so the flag tells the caller that this product lacks
    // the version while another may have it.
    if (!release && wanted && scope.product != 0) {
        LatestChoice absent = Ending(ExitDone, "");
        absent.versionAbsent = true;
        return absent;
    }
    if (!release && wanted) return Ending(ExitNoDevice, "the catalogue has no release " + version + " for this device");
    // No named version is left at this point, so having no release means that each device in scope
    // is up to date, which is a success.
    if (!release && scoped) {
        for (const AttachedFirmware& device : devices)
            std::printf("The %s at %s runs the newest firmware (%s).\n", device.name,
                        PrintableText(device.address).c_str(), VersionWordText(device.version).c_str());
        return Ending(ExitDone, "");
    }
    if (!release) {
        std::printf("The %s runs the newest firmware (%s).\n", devices.front().name,
                    VersionWordText(devices.front().version).c_str());
        return Ending(ExitDone, "");
    }
    // Progress goes to standard error, which keeps standard output for results.
    std::fprintf(stderr, "downloading firmware %s\n", VersionWordText(release->VersionWord()).c_str());
    const DownloadResult download =
        DownloadRelease(*loaded.fetcher, trust.keys, loaded.state.baseUrl, *release, loaded.cacheFolder);
    if (!download.ok) {
        PrintError(download.problem);
        // A download that was refused gets its own exit status, apart from one that could not be
        // fetched.
        return Ending(download.refused ? ExitRefused : ExitNoCatalogue,
                      "nothing was written to the device");
    }
    // The status keeps its default of -1, which is what tells the caller to go on with the update.
    LatestChoice choice;
    choice.firmwarePath = download.firmwarePath;
    choice.signaturePath = download.signaturePath;
    choice.notesLine = NotesSummary(*release, uiLanguage);
    choice.versionWord = release->VersionWord();
    return choice;
}
