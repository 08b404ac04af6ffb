#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The maker's catalogue of firmware releases (catalogue.json), as read.
// docs/catalogue.md describes the file; catalogue/CatalogueParser.h reads it.
struct Release {
    std::uint16_t product = 0;       // the USB product ID the file is for
    std::uint16_t version = 0;       // the header's version word: hundredths, 105 = 1.05
    std::uint16_t beta = 0;          // the header's beta word: 0 for a release
    std::uint32_t size = 0;          // the image's size in bytes (the header's imageSize)
    std::uint64_t fileSize = 0;      // the .dat file's size in bytes
    std::string sha256;              // of the whole .dat file, 64 lower-case hex digits
    std::string url;                 // the .dat: relative to the catalogue's URL, or absolute https
    std::string signatureUrl;        // its minisign signature, likewise
    std::string date;                // "YYYY-MM-DD"
    bool security = false;           // it fixes a security fault
    std::string notesEnglish;        // short release notes; the first line is the summary
    std::string notesChinese;

    std::uint32_t VersionWord() const { return version | static_cast<std::uint32_t>(beta) << 16; }
};

struct Catalogue {
    std::uint64_t serial = 0;  // grows with every catalogue the maker issues
    std::string issued;        // "YYYY-MM-DD"
    std::vector<Release> releases;
};

// The limits the parser holds a catalogue to.
inline constexpr std::size_t MaxCatalogueBytes = 1024 * 1024;
inline constexpr std::size_t MaxReleases = 1000;
inline constexpr std::size_t MaxNotesBytes = 2000;
inline constexpr std::size_t MaxUrlBytes = 2000;
inline constexpr std::uint64_t MaxSerial = (1ull << 53) - 1;  // exact in every JSON reader
