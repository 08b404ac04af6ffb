#include "bench/BenchFirmware.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "image/FirmwareHeader.h"

BenchFirmware::BenchFirmware(std::uint16_t version, std::uint16_t pid, std::uint32_t imageSize)
    : image_(imageSize), version_(version)
{
    std::mt19937 bytes(imageSize);  // no two blocks alike, so none is skipped by chance
    for (auto& byte : image_) byte = static_cast<std::uint8_t>(bytes());
    FirmwareHeader header;
    PutU16(&header.bytes[0], version);
    PutU32(&header.bytes[8], imageSize);
    PutU32(&header.bytes[12], pid);
    char dir[] = "/tmp/corvane-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    dir_ = dir;
    path_ = dir_ + "/firmware.dat";
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.bytes.data()), FirmwareHeader::Size);
    out.write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
}

BenchFirmware::~BenchFirmware()
{
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
}
