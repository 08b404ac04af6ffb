#include "cli/UpdateTargets.h"

#include "hid/CHid.h"
#include "image/FirmwareFile.h"
#include "protocol/Products.h"

std::optional<std::uint16_t> CableProductFor(const std::string& firmwarePath, bool wireless)
{
    if (wireless) return DonglePid;
    FirmwareHeader header;
    const HeaderReadResult read = ReadFirmwareHeader(firmwarePath, header);
    if (read != HeaderReadResult::Ok) return std::nullopt;  // the dialog refuses it before any device is asked
    return static_cast<std::uint16_t>(header.filePid() & 0xFFFF);
}

std::string ProductWord(std::uint16_t cableProduct, bool wireless, bool plural)
{
    if (wireless) return plural ? "keyboards through their dongles" : "keyboard through the dongle";
    if (cableProduct == DonglePid) return plural ? "dongles" : "dongle";
    return plural ? "keyboards" : "keyboard";
}

std::vector<HidInterfaceInfo> AttachedOf(CHid& hid, std::uint16_t cableProduct)
{
    return hid.ListDevices(VendorId, cableProduct);
}
