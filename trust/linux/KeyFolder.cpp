// The key folder on Linux: root's, and writable by root alone, as are the
// folder above it and each key file.
#include <algorithm>
#include <filesystem>

#include "trust/TrustLocations.h"
#include "trust/TrustedKeys.h"
#include "trust/linux/AdminFile.h"

namespace {
// A longer key file is left out with a warning, not cut short: 4096 bytes pass, 4097 do not.
constexpr std::size_t MaxKeyFile = 4096;
}  // namespace

std::vector<KeyFile> ReadKeyFolder(const TrustLocations& locations, std::vector<std::string>& warnings)
{
    std::error_code error;
    if (!std::filesystem::exists(locations.keyFolder, error)) return {};
    // A reason found here drops the folder's keys as a whole, while a bad file below costs only
    // itself.
    if (const std::string why = FolderOpenToOthers(locations.keyFolder, locations.trustedOwner); !why.empty()) {
        warnings.push_back(why + ", so the keys in " + locations.keyFolder + " are ignored");
        return {};
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(locations.keyFolder, error)) {
        if (entry.path().extension() == ".pub") names.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the order of keys and warnings the same from
    // run to run.
    std::sort(names.begin(), names.end());
    std::vector<KeyFile> files;
    for (const std::string& name : names) {
        std::string why;
        // Owner and mode are checked per file too, since a folder closed to others can still hold
        // a file they may write.
        auto text = ReadAdminFile(name, locations.trustedOwner, MaxKeyFile, why);
        if (text) files.push_back({name, std::move(*text)});
        else warnings.push_back(name + ": " + why + ", key ignored");
    }
    return files;
}
