#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A firmware file in its own temporary folder, removed with the object.
class TempFirmwareFile {
public:
    // Header: version and beta, image size (defaults to the image's), product ID.
    TempFirmwareFile(std::uint16_t version, std::uint16_t beta, std::uint32_t pid,
                     const std::vector<std::uint8_t>& image);
    // Raw bytes, for damaged files.
    explicit TempFirmwareFile(const std::vector<std::uint8_t>& bytes);
    ~TempFirmwareFile();
    TempFirmwareFile(const TempFirmwareFile&) = delete;
    TempFirmwareFile& operator=(const TempFirmwareFile&) = delete;

    const std::string& Path() const { return path_; }

    static std::vector<std::uint8_t> Header(std::uint16_t version, std::uint16_t beta, std::uint32_t imageSize,
                                            std::uint32_t pid);

private:
    std::string dir_;
    std::string path_;
};

// `size` bytes of a pattern that differs from block to block and from `seed`.
std::vector<std::uint8_t> PatternImage(std::size_t size, std::uint8_t seed = 1);
