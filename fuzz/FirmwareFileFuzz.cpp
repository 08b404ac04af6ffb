// The firmware file as whatever bytes a user may pick: the header read must
// classify it truthfully, and range reads must hand out exactly the file's
// bytes or nothing, never beyond the file nor beyond the caller's buffer.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "image/FirmwareFile.h"
#include "protocol/Crc16.h"

namespace {

char removeAtExit[512];

const std::string& FilePath()
{
    // In memory where there is a tmpfs: the target rewrites the file for every input.
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        const std::string base = dir != nullptr ? dir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        const std::string chosen = base + "/corvane-fuzz-" + std::to_string(getpid()) + ".dat";
        std::snprintf(removeAtExit, sizeof removeAtExit, "%s", chosen.c_str());
        std::atexit([] { unlink(removeAtExit); });
        return chosen;
    }();
    return path;
}

void WriteFile(const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

// One range: read whole from the file's bytes, or refused with the
// caller's buffer untouched; the CRC agrees with the bytes.
void CheckRange(const std::uint8_t* data, std::size_t size, std::uint32_t address, std::uint32_t count)
{
    const std::uint64_t end = std::uint64_t{ImageOffset} + address + count;
    const bool readable = count <= BlockSize && end <= size;
    std::vector<std::uint8_t> dest(count, 0xA5);  // exactly the caller's size, for the address sanitizer
    const bool read = ReadImageRange(FilePath(), address, count, dest.data());
    FUZZ_CHECK(read == readable);
    const std::uint8_t* expected = readable ? data + ImageOffset + address : nullptr;
    if (read && count > 0) FUZZ_CHECK(std::memcmp(dest.data(), expected, count) == 0);
    if (!read) FUZZ_CHECK(std::all_of(dest.begin(), dest.end(), [](std::uint8_t b) { return b == 0xA5; }));
    const std::optional<std::uint16_t> crc = ImageRangeCrc(FilePath(), address, count);
    FUZZ_CHECK(crc.has_value() == readable);
    if (crc) FUZZ_CHECK(*crc == Crc16(expected, static_cast<std::int32_t>(count)));
}

void CheckHeader(const std::uint8_t* data, std::size_t size, HeaderReadResult result, const FirmwareHeader& header,
                 std::uint64_t length)
{
    FUZZ_CHECK(result != HeaderReadResult::CannotOpen);
    FUZZ_CHECK(length == size);
    if (size < FirmwareHeader::Size) {
        FUZZ_CHECK(result == HeaderReadResult::TooShortForHeader);
        return;
    }
    FUZZ_CHECK(std::memcmp(header.bytes.data(), data, FirmwareHeader::Size) == 0);
    const bool whole = std::uint64_t{ImageOffset} + header.imageSize() <= size;
    FUZZ_CHECK(result == (whole ? HeaderReadResult::Ok : HeaderReadResult::TooShortForImage));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WriteFile(data, size);
    FirmwareHeader header;
    std::uint64_t length = 0;
    const HeaderReadResult result = ReadFirmwareHeader(FilePath(), header, &length);
    CheckHeader(data, size, result, header, length);
    if (result == HeaderReadResult::TooShortForHeader) return 0;

    // The blocks the update would read, as far as the image announces them
    // (the first few and the last), plus ranges at the file's end and at
    // the edge of the 32-bit address space.
    const std::uint32_t imageSize = header.imageSize();
    for (std::uint32_t address = 0; address < imageSize && address < 4 * BlockSize; address += BlockSize)
        CheckRange(data, size, address, std::min(BlockSize, imageSize - address));
    if (imageSize > 0) CheckRange(data, size, (imageSize - 1) / BlockSize * BlockSize, (imageSize - 1) % BlockSize + 1);
    const auto imageBytes = static_cast<std::uint32_t>(size - ImageOffset);
    CheckRange(data, size, imageBytes, 0);
    CheckRange(data, size, imageBytes > 46 ? imageBytes - 46 : 0, 46);
    CheckRange(data, size, imageBytes > 0 ? imageBytes - 1 : 0, 2);
    CheckRange(data, size, 0xFFFFFFFFu - 10, 46);
    CheckRange(data, size, 0, BlockSize + 1);
    return 0;
}
