#pragma once
#include <string>

#include "image/FirmwareFile.h"
#include "protocol/ImageSource.h"

// Image bytes read from a firmware file at each call, as the dialog reads them.
class FileImage : public ImageSource {
public:
    explicit FileImage(std::string path) : path_(std::move(path)) {}
    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override
    {
        return ::ReadImageRange(path_, address, size, dest);
    }
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override
    {
        return ::ImageRangeCrc(path_, address, size);
    }

private:
    std::string path_;
};
