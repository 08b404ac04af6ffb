/*
 * Parses the built-in key files first and the key folder's after them into one list; a file that
 * fails to parse costs a warning, not the rest.
 */
#include "trust/TrustedKeys.h"

std::vector<MinisignPublicKey> LoadTrustedKeys(const TrustLocations& locations, std::vector<std::string>& warnings)
{
    std::vector<KeyFile> files = BuiltInKeyFiles();
    for (KeyFile& file : ReadKeyFolder(locations, warnings)) files.push_back(std::move(file));
    std::vector<MinisignPublicKey> keys;
    for (const KeyFile& file : files) {
        const auto key = ParseMinisignPublicKey(file.text);
        if (key) keys.push_back(*key);
        else warnings.push_back(file.origin + ": not a minisign public key, ignored");
    }
    return keys;
}
