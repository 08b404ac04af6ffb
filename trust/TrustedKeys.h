#pragma once
#include <string>
#include <vector>

#include "trust/MinisignFormat.h"

struct TrustLocations;

// A key file's content and where it came from ("built in", a file's path).
struct KeyFile {
    std::string origin;
    std::string text;
};

// The keys the tool trusts: those built in (CMake's CORVANE_TRUSTED_KEYS)
// and those in the key folder, read only when nobody but an administrator
// can write the folder and the file. Each key ignored, and why, is a line in
// `warnings`. Never from the firmware file's folder.
std::vector<MinisignPublicKey> LoadTrustedKeys(const TrustLocations& locations, std::vector<std::string>& warnings);

// The key files of the key folder (trust/<platform>/KeyFolder.cpp): none
// when the folder is missing; none, with a warning, when others can write
// it; a file others can write is left out with a warning.
std::vector<KeyFile> ReadKeyFolder(const TrustLocations& locations, std::vector<std::string>& warnings);

// The keys built into this program.
std::vector<KeyFile> BuiltInKeyFiles();
