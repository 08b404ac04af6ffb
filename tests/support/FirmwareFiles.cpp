/*
 * Puts test files on disk: WriteTestFile writes the bytes, and the firmware helpers build header
 * and image first and then go through it.
 */
#include "tests/support/FirmwareFiles.h"

#include <fstream>

#include "image/FirmwareFormat.h"

std::string WriteTestFile(const TempFolder& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::string path = folder.Path(name);
    // Binary mode keeps 0x0A bytes from being widened on Windows. The stream is a temporary,
    // closed at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string WriteFirmwareFile(const TempFolder& folder, const std::string& name, std::uint16_t version,
                              std::uint32_t productId, const std::vector<std::uint8_t>& image, std::uint16_t beta)
{
    // The beta number comes last in this function but second here.
    return WriteTestFile(folder, name, FirmwareFileBytes(version, beta, productId, image));
}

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

// The path is made from folder_, so folder_ must stay declared before path_.
TempFirmwareFile::TempFirmwareFile(const std::vector<std::uint8_t>& bytes)
    : path_(WriteTestFile(folder_, "firmware.dat", bytes))
{
}
