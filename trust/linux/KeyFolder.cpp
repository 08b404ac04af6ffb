// The key folder on Linux: root's, and writable by root alone, as are the
// folder above it and each key file.
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "trust/TrustLocations.h"
#include "trust/TrustedKeys.h"
#include "trust/linux/AdminFile.h"

namespace {

constexpr std::size_t MaxKeyFile = 4096;

// Checks `folder` and its parent; false, with a warning, when others could
// change what the folder holds.
bool OnlyAdminCanWrite(const std::string& folder, unsigned owner, std::vector<std::string>& warnings)
{
    const std::filesystem::path path(folder);
    for (const std::filesystem::path& dir : {path, path.parent_path()}) {
        struct stat status {};
        if (lstat(dir.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            warnings.push_back(dir.string() + ": not a folder, its keys are ignored");
            return false;
        }
        const std::string why = WritableByOthers(status, owner);
        if (!why.empty()) {
            warnings.push_back(dir.string() + ": " + why + ", so the keys in " + folder + " are ignored");
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<KeyFile> ReadKeyFolder(const TrustLocations& locations, std::vector<std::string>& warnings)
{
    std::error_code error;
    if (!std::filesystem::exists(locations.keyFolder, error)) return {};
    if (!OnlyAdminCanWrite(locations.keyFolder, locations.trustedOwner, warnings)) return {};
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(locations.keyFolder, error)) {
        if (entry.path().extension() == ".pub") names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<KeyFile> files;
    for (const std::string& name : names) {
        std::string why;
        auto text = ReadAdminFile(name, locations.trustedOwner, MaxKeyFile, why);
        if (text) files.push_back({name, std::move(*text)});
        else warnings.push_back(name + ": " + why + ", key ignored");
    }
    return files;
}
