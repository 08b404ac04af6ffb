#pragma once
#include <string>
#include <vector>

#include "catalogue/Catalogue.h"
#include "trust/MinisignFormat.h"

// The releases of a folder of firmware files, for `catalogue make`: each
// NAME.dat with a valid signature NAME.dat.minisig by one of `keys`, and
// its facts from NAME.dat.release when there is one:
//   date = 2027-01-01        (default: `issued`)
//   security = yes | no      (default: no)
//   en = one line of notes   (repeated: more lines)
//   zh = 一行说明
// False with why in `error` for the first file that cannot be listed.
bool ReleasesOfFolder(const std::string& folder, const std::vector<MinisignPublicKey>& keys,
                      const std::string& issued, std::vector<Release>& releases, std::string& error);
