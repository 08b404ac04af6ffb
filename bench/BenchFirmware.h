#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A firmware file for the benchmarks, in a temporary folder that goes with
// the object.
class BenchFirmware {
public:
    BenchFirmware(std::uint16_t version, std::uint16_t pid, std::uint32_t imageSize);
    ~BenchFirmware();
    BenchFirmware(const BenchFirmware&) = delete;
    BenchFirmware& operator=(const BenchFirmware&) = delete;

    const std::string& Path() const { return path_; }
    const std::vector<std::uint8_t>& Image() const { return image_; }
    std::uint32_t VersionWord() const { return version_; }

private:
    std::string dir_;
    std::string path_;
    std::vector<std::uint8_t> image_;
    std::uint32_t version_;
};
