// The firmware file as whatever bytes a user may pick, parsed in memory: the
// header parse must classify them truthfully, and range reads must hand out
// exactly the file's bytes or nothing, never beyond the file nor beyond the
// caller's buffer. (Opening the file itself is the image tests' concern.)
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "bytes/Crc16.h"
#include "fuzz/FuzzCheck.h"
#include "image/FirmwareFormat.h"
#include "image/ImageRange.h"

namespace {

// The input as the file's bytes: a read gets exactly `count` bytes at
// `offset`, or fails when the file ends before, as a read from disk does.
FileBytesReader FileBytes(const std::uint8_t* data, std::size_t size)
{
    return [data, size](std::uint64_t offset, std::uint8_t* dest, std::uint32_t count) {
        if (offset > size || count > size - offset) return false;
        std::memcpy(dest, data + offset, count);
        return true;
    };
}

// One range: read whole from the file's bytes, or refused with the
// caller's buffer untouched; the CRC agrees with the bytes.
void CheckRange(const std::uint8_t* data, std::size_t size, std::uint32_t address, std::uint32_t count)
{
    const FileBytesReader file = FileBytes(data, size);
    const std::uint64_t end = std::uint64_t{ImageOffset} + address + count;
    const bool readable = count <= MaxImageRange && end <= size;
    std::vector<std::uint8_t> dest(count, 0xA5);  // exactly the caller's size, for the address sanitizer
    const bool read = ReadImageRange(file, address, count, dest.data());
    FUZZ_CHECK(read == readable);
    const std::uint8_t* expected = readable ? data + ImageOffset + address : nullptr;
    if (read && count > 0) FUZZ_CHECK(std::memcmp(dest.data(), expected, count) == 0);
    if (!read) FUZZ_CHECK(std::all_of(dest.begin(), dest.end(), [](std::uint8_t b) { return b == 0xA5; }));
    const std::optional<std::uint16_t> crc = ImageRangeCrc(file, address, count);
    FUZZ_CHECK(crc.has_value() == readable);
    if (crc) FUZZ_CHECK(*crc == Crc16(expected, static_cast<std::int32_t>(count)));
}

// The header is the file's first 28 bytes; writing its fields again gives
// them back, with zeros in the reserved bytes; "whole image" agrees with
// whether the image's last byte can be read.
void CheckHeader(const std::uint8_t* data, std::size_t size, const FirmwareHeader& header)
{
    FUZZ_CHECK(std::memcmp(header.bytes.data(), data, FirmwareHeader::Size) == 0);
    const auto written = FirmwareHeaderBytes(header.version(), header.beta(), header.imageSize(), header.filePid());
    for (std::size_t i = 0; i < FirmwareHeader::Size; ++i) {
        const bool field = i < 4 || (i >= 8 && i < 16);
        FUZZ_CHECK(written[i] == (field ? data[i] : 0));
    }
    const std::uint32_t imageSize = header.imageSize();
    std::uint8_t last = 0;
    const bool lastReadable = imageSize == 0 || ReadImageRange(FileBytes(data, size), imageSize - 1, 1, &last);
    FUZZ_CHECK(HoldsWholeImage(header, size) == lastReadable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<FirmwareHeader> header = ParseFirmwareHeader(std::span(data, size));
    FUZZ_CHECK(header.has_value() == (size >= FirmwareHeader::Size));
    if (!header) return 0;
    CheckHeader(data, size, *header);

    // The blocks the update would read, as far as the image announces them
    // (the first few and the last), plus ranges at the file's end and at
    // the edge of the 32-bit address space.
    const std::uint32_t imageSize = header->imageSize();
    for (std::uint32_t address = 0; address < imageSize && address < 4 * MaxImageRange; address += MaxImageRange)
        CheckRange(data, size, address, std::min(MaxImageRange, imageSize - address));
    if (imageSize > 0)
        CheckRange(data, size, (imageSize - 1) / MaxImageRange * MaxImageRange, (imageSize - 1) % MaxImageRange + 1);
    const auto imageBytes = static_cast<std::uint32_t>(size - ImageOffset);
    CheckRange(data, size, imageBytes, 0);
    CheckRange(data, size, imageBytes > 46 ? imageBytes - 46 : 0, 46);
    CheckRange(data, size, imageBytes > 0 ? imageBytes - 1 : 0, 2);
    CheckRange(data, size, 0xFFFFFFFFu - 10, 46);
    CheckRange(data, size, 0, MaxImageRange + 1);
    return 0;
}
