// The key folder on Windows: under %ProgramData%, writable by the
// administrators alone, as each key file is.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "system/Utf8Path.h"
#include "trust/TrustLocations.h"
#include "trust/TrustedKeys.h"
#include "trust/win32/AdminOnly.h"

namespace {
constexpr std::uintmax_t MaxKeyFile = 4096;
}

// Checks the folder first, then each .pub file by itself: a refused folder ends the search with
// one warning, a refused file only costs its own key.
std::vector<KeyFile> ReadKeyFolder(const TrustLocations& locations, std::vector<std::string>& warnings)
{
    const std::filesystem::path folder = PathFromUtf8(locations.keyFolder);
    std::error_code error;
    // An unset or missing folder is a normal installation, so it gives no warning.
    if (locations.keyFolder.empty() || !std::filesystem::is_directory(folder, error)) return {};
    // Whoever can write the folder can add key files, so this comes before any listing.
    if (const std::string why = WhoElseCanWrite(folder.wstring(), locations.trustCurrentUser); !why.empty()) {
        warnings.push_back(locations.keyFolder + ": " + why + ", so its keys are ignored");
        return {};
    }
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == L".pub") names.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps keys and warnings in the same order on every
    // run.
    std::sort(names.begin(), names.end());
    std::vector<KeyFile> files;
    for (const auto& name : names) {
        const std::string shown = Utf8FromPath(name);
        // A file can carry a looser access list than its folder.
        std::string why = WhoElseCanWrite(name.wstring(), locations.trustCurrentUser);
        // 4096 bytes pass, 4097 do not. When file_size fails it returns the largest uintmax_t, so
        // that file is refused too.
        if (why.empty() && (!std::filesystem::is_regular_file(name, error) ||
                            std::filesystem::file_size(name, error) > MaxKeyFile)) {
            why = "not a small regular file";
        }
        if (!why.empty()) {
            warnings.push_back(shown + ": " + why + ", key ignored");
            continue;
        }
        std::ifstream in(name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        files.push_back({shown, text.str()});
    }
    return files;
}
