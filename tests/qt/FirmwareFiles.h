#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A firmware file as the tool reads it: a 28-byte header (u16 version at 0,
// u16 beta at 2, u32 image size at 8, u32 product ID at 12, little-endian),
// then the image.
inline std::filesystem::path WriteFirmwareFile(const std::string& name, std::uint16_t version,
                                               std::uint32_t productId, const std::vector<std::uint8_t>& image)
{
    std::vector<std::uint8_t> header(28, 0);
    auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, version, 2);
    put(8, static_cast<std::uint32_t>(image.size()), 4);
    put(12, productId, 4);
    // One folder per process: test programs running side by side (two build
    // folders) must not lock each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("corvane-qt-tests-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}

inline std::vector<std::uint8_t> RandomImage(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> image(size);
    for (auto& byte : image) byte = static_cast<std::uint8_t>(random());
    return image;
}
