/*
 * Writes an image of pseudo-random bytes into a firmware file in a fresh temporary folder, and
 * removes both again in the destructor.
 */
#include "bench/BenchFirmware.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "image/FirmwareFormat.h"

BenchFirmware::BenchFirmware(std::uint16_t version, std::uint16_t pid, std::uint32_t imageSize)
    : image_(imageSize), version_(version)
{
    std::mt19937 bytes(imageSize);  // no two blocks alike, so none is skipped by chance
    for (auto& byte : image_) byte = static_cast<std::uint8_t>(bytes());
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char dir[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    dir_ = dir;
    path_ = dir_ + "/firmware.dat";
    const std::vector<std::uint8_t> file = FirmwareFileBytes(version, 0, pid, image_);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

BenchFirmware::~BenchFirmware()
{
    // The file goes first, as rmdir removes only an empty folder.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
}
