/*
 * Lays out the header of a firmware file over a zero-filled one, writing each field at its fixed
 * offset.
 */
#include "cli/FirmwarePacking.h"

namespace {

// Writes the low `bytes` bytes of `value`, lowest first: 0x0105 in 2 bytes becomes 05, 01.
void PutLittleEndian(FirmwareHeader& header, std::size_t at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        header.bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

FirmwareHeader PackedHeader(std::uint16_t version, std::uint16_t beta, std::uint32_t productId,
                            std::uint32_t imageSize)
{
    FirmwareHeader header;  // zero-filled
    PutLittleEndian(header, 0, version, 2);
    PutLittleEndian(header, 2, beta, 2);
    PutLittleEndian(header, 8, imageSize, 4);
    PutLittleEndian(header, 12, productId, 4);
    return header;
}
