#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/PatternImage.h"
#include "tests/support/TempFolder.h"

// Writes `bytes` as the file `name` in `folder`; returns its path.
std::string WriteTestFile(const TempFolder& folder, const std::string& name, const std::vector<std::uint8_t>& bytes);

// Writes a firmware file as the tool reads it (header: release `version`,
// `beta`, the image's size, `productId`; then the image) as `name` in
// `folder`; returns its path. A folder of the test's own, so that test
// programs running side by side never lock each other's files.
std::string WriteFirmwareFile(const TempFolder& folder, const std::string& name, std::uint16_t version,
                              std::uint32_t productId, const std::vector<std::uint8_t>& image,
                              std::uint16_t beta = 0);

// A firmware file in a temporary folder of its own, removed with the object.
class TempFirmwareFile {
public:
    // Header: version and beta, image size (the image's), product ID.
    TempFirmwareFile(std::uint16_t version, std::uint16_t beta, std::uint32_t pid,
                     const std::vector<std::uint8_t>& image);
    // Raw bytes, for damaged files.
    explicit TempFirmwareFile(const std::vector<std::uint8_t>& bytes);

    const std::string& Path() const { return path_; }

    static std::vector<std::uint8_t> Header(std::uint16_t version, std::uint16_t beta, std::uint32_t imageSize,
                                            std::uint32_t pid);

private:
    TempFolder folder_;
    std::string path_;
};
