// `list`: the keyboard and the dongle found on the cable, with their
// firmware, and for the dongle whether a keyboard is linked and which
// firmware that keyboard runs.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/AttachedDevices.h"
#include "cli/Command.h"
#include "cli/DeviceSession.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintError.h"
#include "cli/VersionWords.h"
#include "hid/CHid.h"
#include "hid/PermissionHint.h"
#include "protocol/Queries.h"
#include "protocol/Products.h"

namespace {

using Attached = std::vector<AttachedDevice>;

// With `dongles` false it counts whatever is not a dongle. Devices that cannot be opened are
// counted too.
std::size_t CountOf(const Attached& devices, bool dongles)
{
    return static_cast<std::size_t>(
        std::count_if(devices.begin(), devices.end(), [dongles](const AttachedDevice& d) { return d.IsDongle() == dongles; }));
}

// The pointer leads into `devices`, so it lasts only as long as that vector is left unchanged.
// Null means that there is none of the kind.
const AttachedDevice* FirstOf(const Attached& devices, bool dongle)
{
    for (const AttachedDevice& device : devices)
        if (device.IsDongle() == dongle) return &device;
    return nullptr;
}

// Splits the word into its halves: 0x00020107 gives the version from 0x0107 and a beta of 2.
nlohmann::ordered_json JsonVersion(std::uint32_t word)
{
    return {{"version", VersionWordText(word & 0xFFFF)}, {"beta", word >> 16}};
}

// The first keyboard's or dongle's entry, as list has always printed it.
nlohmann::ordered_json JsonDevice(const AttachedDevice* device, bool isDongle)
{
    if (device == nullptr) return {{"found", false}};
    // A device that may not be opened is given as not found, with a second key that sets it apart
    // from one that is absent. No version follows, as none could be read.
    if (device->cannotBeOpened) return {{"found", false}, {"cannotBeOpened", true}};
    nlohmann::ordered_json json = {{"found", true}};
    json.update(JsonVersion(device->version));
    if (isDongle) {
        // "keyboardLinked" is there for every opened dongle, while "keyboard" comes only with a
        // link, so the first tells whether to look for the second.
        json["keyboardLinked"] = device->linkedKeyboard.has_value();
        if (device->linkedKeyboard) json["keyboard"] = JsonVersion(*device->linkedKeyboard);
    }
    return json;
}

// Every device, with its address and serial.
nlohmann::ordered_json JsonDevices(const Attached& devices)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AttachedDevice& device : devices) {
        nlohmann::ordered_json json = {{"product", device.IsDongle() ? "dongle" : "keyboard"},
                                       {"address", device.address}};
        if (!device.info.serial.empty()) json["serial"] = device.info.serial;
        const nlohmann::ordered_json facts = JsonDevice(&device, device.IsDongle());
        // The facts come from JsonDevice, so both parts of the output describe a device alike.
        // "found" is dropped because an entry in this list is attached by its very presence;
        // "cannotBeOpened" is kept.
        for (auto it = facts.begin(); it != facts.end(); ++it)
            if (it.key() != "found") json[it.key()] = it.value();
        list.push_back(std::move(json));
    }
    return list;
}

// One keyboard and one dongle at most: the two lines list has always printed.
std::string SingleText(const Attached& devices)
{
    std::string text;
    // False comes first, which puts the keyboard's line above the dongle's. Both lines are printed
    // even when the device is missing.
    for (const bool dongle : {false, true}) {
        char usbId[16];
        std::snprintf(usbId, sizeof usbId, "%04x:%04x", VendorId, dongle ? DonglePid : KeyboardPid);
        const AttachedDevice* device = FirstOf(devices, dongle);
        // "dongle" is filled up to the 8 letters of "keyboard" so that the IDs stand in one
        // column.
        const std::string line = std::string(dongle ? "dongle  " : "keyboard") + "  " + usbId + "  ";
        text += line + (device == nullptr ? "not found" : FirmwareText(*device)) + "\n";
    }
    return text;
}

int RunList(DeviceSession& devices, const CommandArgs& args)
{
    std::string error;
    HidBackend* backend = devices.Backend(error);
    // Without a backend there is nothing to probe, so the command ends before any output, even
    // with --json.
    if (backend == nullptr) {
        PrintError(error);
        return ExitUsage;
    }
    CHid hid(*backend);
    const Attached attached = ProbeAttached(hid);
    // The two fixed lines have room for one device of each kind. Two keyboards, or two dongles,
    // switch the text to one line per device; one of each does not.
    const bool single = CountOf(attached, false) <= 1 && CountOf(attached, true) <= 1;
    if (args.Has("--json")) {
        // "keyboard" and "dongle" hold the first of each kind even if there are more, so their
        // form does not depend on the number attached; "devices" has them all.
        const nlohmann::ordered_json json = {{"keyboard", JsonDevice(FirstOf(attached, false), false)},
                                             {"dongle", JsonDevice(FirstOf(attached, true), true)},
                                             {"devices", JsonDevices(attached)}};
        std::printf("%s\n", JsonLine(json).c_str());
    } else {
        std::printf("%s", single ? SingleText(attached).c_str() : AttachedLines(attached).c_str());
    }
    // A device that is there but may not be opened, or a product not found: say why.
    const bool anyOpened =
        std::any_of(attached.begin(), attached.end(), [](const AttachedDevice& d) { return !d.cannotBeOpened; });
    // The two counts are needed because none_of is true for an empty list, which would pass for
    // all being well. They also make a missing product ask for the hint, not just one that could
    // not be opened.
    const bool allOpened = CountOf(attached, false) > 0 && CountOf(attached, true) > 0 &&
                           std::none_of(attached.begin(), attached.end(),
                                        [](const AttachedDevice& d) { return d.cannotBeOpened; });
    const std::string hint = allOpened ? "" : PermissionHint(*backend, VendorId);
    // The hint may be empty even then, and in that case nothing is added to the output. It does
    // not change the exit status: one opened device is enough for ExitDone.
    if (!hint.empty()) PrintError(hint);
    return anyOpened ? ExitDone : ExitNoDevice;
}

}  // namespace

Command ListCommand()
{
    // The two zeros allow no positional arguments, so RunList never has to look for any.
    return {"list", "show the keyboards and dongles attached, with their firmware versions",
            "usage: corvane-fw list [--json]\n"
            "\n"
            "Shows the keyboard (4b3d:7a11) and the dongle (4b3d:7a17) found on the\n"
            "USB cable and the firmware each reports, and for the dongle whether a\n"
            "keyboard is linked to it and which firmware that keyboard runs.\n"
            "A device that does not answer shows firmware 0.00; one that is attached\n"
            "but this user may not open shows \"cannot be opened\", and standard error\n"
            "says why.\n"
            "\n"
            "With more than one keyboard or dongle attached, each has a line of its\n"
            "own, in the order the system lists them, with its address (the USB\n"
            "port it is plugged into, such as 1-4.2: give it to \"update --device\")\n"
            "and its serial number where it reports one.\n"
            "\n"
            "  --json   print one JSON object instead of text: \"keyboard\" and\n"
            "           \"dongle\" describe the first of each, \"devices\" lists\n"
            "           every one with its address\n"
            "\n"
            "Exit status: 0 when at least one device was found, 3 when neither was.\n",
            {{"--json"}, {}, 0, 0},
            RunList};
}
