#pragma once
// Which attached devices an update on the command line is for, before the
// dialog logic looks: the one --device names, every one with --all, or the
// only one there is.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/HidBackend.h"

class CHid;

// The product on the cable that an update of `firmwarePath` writes into or
// through: the dongle on the wireless route, else the product the file
// names; nullopt when the file's header cannot be read (the dialog then
// says why, as it always has).
std::optional<std::uint16_t> CableProductFor(const std::string& firmwarePath, bool wireless);

// "keyboard" or "dongle"; on the wireless route "keyboard through the dongle".
std::string ProductWord(std::uint16_t cableProduct, bool wireless, bool plural = false);

// The devices of `cableProduct` attached now, in enumeration order.
std::vector<HidInterfaceInfo> AttachedOf(CHid& hid, std::uint16_t cableProduct);
