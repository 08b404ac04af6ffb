/*
 * Converts between firmware file bytes and header fields, purely in memory. Parsing copies the raw
 * header without judging its fields; whether the announced image fits is a separate question for
 * HoldsWholeImage.
 */
#include "image/FirmwareFormat.h"

#include <algorithm>

std::optional<FirmwareHeader> ParseFirmwareHeader(std::span<const std::uint8_t> fileStart)
{
    if (fileStart.size() < FirmwareHeader::Size) return std::nullopt;
    FirmwareHeader header;
    std::copy_n(fileStart.begin(), FirmwareHeader::Size, header.bytes.begin());
    return header;
}

// With an image size of 0xFFFFFFFF, a 32-bit sum would wrap to 27 and even a bare header would
// pass. A file longer than needed is accepted.
bool HoldsWholeImage(const FirmwareHeader& header, std::uint64_t fileLength)
{
    // In 64 bits: an image size near 4 GiB must not wrap past the header.
    return fileLength >= std::uint64_t{ImageOffset} + header.imageSize();
}

std::array<std::uint8_t, FirmwareHeader::Size> FirmwareHeaderBytes(std::uint16_t version, std::uint16_t beta,
                                                                   std::uint32_t imageSize, std::uint32_t pid)
{
    std::array<std::uint8_t, FirmwareHeader::Size> bytes{};  // reserved bytes stay zero
    PutU16(&bytes[0], version);
    PutU16(&bytes[2], beta);
    // Little-endian: a size of 0x00012345 is stored as 45 23 01 00 in bytes 8 to 11.
    PutU32(&bytes[8], imageSize);
    PutU32(&bytes[12], pid);
    return bytes;
}

std::vector<std::uint8_t> FirmwareFileBytes(std::uint16_t version, std::uint16_t beta, std::uint32_t pid,
                                            std::span<const std::uint8_t> image)
{
    const auto header = FirmwareHeaderBytes(version, beta, static_cast<std::uint32_t>(image.size()), pid);
    // A 100-byte image gives a 128-byte file, with the first image byte at offset 28.
    std::vector<std::uint8_t> file(header.size() + image.size());
    std::copy(header.begin(), header.end(), file.begin());
    std::copy(image.begin(), image.end(), file.begin() + header.size());
    return file;
}
