#include "tests/support/FirmwareFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "image/FirmwareFormat.h"

std::vector<std::uint8_t> TempFirmwareFile::Header(std::uint16_t version, std::uint16_t beta,
                                                   std::uint32_t imageSize, std::uint32_t pid)
{
    const auto header = FirmwareHeaderBytes(version, beta, imageSize, pid);
    return {header.begin(), header.end()};
}

TempFirmwareFile::TempFirmwareFile(std::uint16_t version, std::uint16_t beta, std::uint32_t pid,
                                   const std::vector<std::uint8_t>& image)
    : TempFirmwareFile(FirmwareFileBytes(version, beta, pid, image))
{
}

TempFirmwareFile::TempFirmwareFile(const std::vector<std::uint8_t>& bytes)
{
    std::string dir = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    dir_ = mkdtemp(dir.data());
    path_ = dir_ + "/firmware.dat";
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempFirmwareFile::~TempFirmwareFile()
{
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
}

std::vector<std::uint8_t> PatternImage(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>((i * 31 + (i >> 12) * 7 + seed) ^ (i >> 8));
    return image;
}
