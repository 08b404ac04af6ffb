// `list`: the keyboard and the dongle found on the cable, with their
// firmware, and for the dongle whether a keyboard is linked and which
// firmware that keyboard runs.
#include <cstdio>
#include <optional>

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

struct AttachedDevice {
    bool cannotBeOpened = false;                    // listed, but this user may not open it
    std::uint32_t version = 0;                      // 0 also when it did not answer
    std::optional<std::uint32_t> linkedKeyboard;    // dongle only: the linked keyboard's version
};

// A device that is there although it could not be opened.
bool ListedButDenied(HidBackend& backend, std::uint16_t product)
{
    for (const HidInterfaceInfo& info : backend.Enumerate())
        if (info.vendorId == VendorId && info.productId == product && info.interfaceNumber == CHid::UpdateInterface &&
            backend.PermissionDenied(info.path))
            return true;
    return false;
}

std::optional<AttachedDevice> Probe(CHid& hid, std::uint16_t product)
{
    DeviceHandle device;
    if (hid.FindDevice(device, VendorId, product) == 0) {
        if (!ListedButDenied(hid.Backend(), product)) return std::nullopt;
        return AttachedDevice{true, 0, std::nullopt};
    }
    AttachedDevice found;
    found.version = QueryDeviceVersion(hid, device);
    if (product == DonglePid && QueryKeyboardLink(hid, device) != 0)
        found.linkedKeyboard = QueryKeyboardVersion(hid, device);
    hid.CloseHandle(device);
    return found;
}

nlohmann::ordered_json JsonVersion(std::uint32_t word)
{
    return {{"version", VersionWordText(word & 0xFFFF)}, {"beta", word >> 16}};
}

nlohmann::ordered_json JsonDevice(const std::optional<AttachedDevice>& device, bool isDongle)
{
    if (!device) return {{"found", false}};
    if (device->cannotBeOpened) return {{"found", false}, {"cannotBeOpened", true}};
    nlohmann::ordered_json json = {{"found", true}};
    json.update(JsonVersion(device->version));
    if (isDongle) {
        json["keyboardLinked"] = device->linkedKeyboard.has_value();
        if (device->linkedKeyboard) json["keyboard"] = JsonVersion(*device->linkedKeyboard);
    }
    return json;
}

std::string TextLine(const char* name, std::uint16_t product, const std::optional<AttachedDevice>& device)
{
    char usbId[16];
    std::snprintf(usbId, sizeof usbId, "%04x:%04x", VendorId, product);
    std::string line = std::string(name) + "  " + usbId + "  ";
    if (!device) return line + "not found";
    if (device->cannotBeOpened) return line + "cannot be opened";
    line += "firmware " + VersionWordText(device->version);
    if (product != DonglePid) return line;
    if (!device->linkedKeyboard) return line + ", no keyboard linked";
    return line + ", keyboard linked with firmware " + VersionWordText(*device->linkedKeyboard);
}

int RunList(DeviceSession& devices, const CommandArgs& args)
{
    std::string error;
    HidBackend* backend = devices.Backend(error);
    if (backend == nullptr) {
        PrintError(error);
        return ExitUsage;
    }
    CHid hid(*backend);
    const auto keyboard = Probe(hid, KeyboardPid);
    const auto dongle = Probe(hid, DonglePid);
    if (args.Has("--json")) {
        const nlohmann::ordered_json json = {{"keyboard", JsonDevice(keyboard, false)},
                                             {"dongle", JsonDevice(dongle, true)}};
        std::printf("%s\n", JsonLine(json).c_str());
    } else {
        std::printf("%s\n%s\n", TextLine("keyboard", KeyboardPid, keyboard).c_str(),
                    TextLine("dongle  ", DonglePid, dongle).c_str());
    }
    // A device that is there but may not be opened: say why.
    const bool keyboardOpened = keyboard && !keyboard->cannotBeOpened;
    const bool dongleOpened = dongle && !dongle->cannotBeOpened;
    const std::string hint = keyboardOpened && dongleOpened ? "" : PermissionHint(*backend, VendorId);
    if (!hint.empty()) PrintError(hint);
    return keyboardOpened || dongleOpened ? ExitDone : ExitNoDevice;
}

}  // namespace

Command ListCommand()
{
    return {"list", "show the keyboard and dongle attached, with their firmware versions",
            "usage: corvane-fw list [--json]\n"
            "\n"
            "Shows the keyboard (4b3d:7a11) and the dongle (4b3d:7a17) found on the\n"
            "USB cable and the firmware each reports, and for the dongle whether a\n"
            "keyboard is linked to it and which firmware that keyboard runs.\n"
            "A device that does not answer shows firmware 0.00; one that is attached\n"
            "but this user may not open shows \"cannot be opened\", and standard error\n"
            "says why.\n"
            "\n"
            "  --json   print one JSON object instead of text\n"
            "\n"
            "Exit status: 0 when at least one device was found, 3 when neither was.\n",
            {{"--json"}, {}, 0, 0},
            RunList};
}
