#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/ImageSource.h"

// Image bytes read from a firmware file at the moment a command needs them:
// every call opens the file at `path` as it stands then, reads and closes
// it. `path` is the dialog's stored path (or a benchmark's own), so a new
// choice of file takes effect without telling this object.
class FileImageSource : public ImageSource {
public:
    explicit FileImageSource(const std::string& path) : path_(path) {}
    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override;
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override;

private:
    const std::string& path_;
};
