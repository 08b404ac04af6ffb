/*
 * Checks how firmware files are opened and read on disk, by comparing what comes back with the
 * bytes just written. A test builds a TempFirmware from Header and PatternImage, hands its path to
 * ReadFirmwareHeader, ReadImageRange or ImageRangeCrc, and the destructor deletes the file when
 * the scope ends. Nothing is shared between tests: each file gets a unique name, so they can run
 * side by side.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "image/FirmwareFile.h"
#include "bytes/Crc16.h"
#include "tests/support/FirmwareFiles.h"

namespace {

// A firmware file in a temporary folder: header then image bytes.
class TempFirmware {
public:
    TempFirmware(std::vector<std::uint8_t> header, std::vector<std::uint8_t> image)
    {
        // mkstemp replaces the six X characters in place and creates the file, so the name must be
        // a writable string. Only the name is kept: the descriptor is closed at once because Write
        // opens the file again by path.
        std::string name = (std::filesystem::temp_directory_path() / "corvane-fw-XXXXXX").string();
        const int fd = mkstemp(name.data());
        close(fd);
        path = name;
        Write(header, image);
    }
    ~TempFirmware() { std::remove(path.c_str()); }
    void Write(const std::vector<std::uint8_t>& header, const std::vector<std::uint8_t>& image) const
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::string path;
};

// Bytes 4 to 7 and 16 to 27 hold the filler, so two headers can differ without changing any field
// that is read back. The size goes in low byte first, 5000 (0x1388) as 88 13 00; byte 11 is fixed
// at 0, which limits imageSize to below 16 MiB.
std::vector<std::uint8_t> Header(std::uint32_t imageSize, std::uint8_t filler = 0)
{
    std::vector<std::uint8_t> h(28, filler);
    h[0] = 105, h[1] = 0, h[2] = 3, h[3] = 0;
    h[8] = std::uint8_t(imageSize), h[9] = std::uint8_t(imageSize >> 8), h[10] = std::uint8_t(imageSize >> 16), h[11] = 0;
    h[12] = 0x11, h[13] = 0x7A, h[14] = 0x01, h[15] = 0x00;
    return h;
}

}  // namespace

TEST(FirmwareFile, HeaderFields)
{
    TempFirmware file(Header(5000), PatternImage(5000));
    FirmwareHeader header;
    std::uint64_t length = 0;
    ASSERT_EQ(ReadFirmwareHeader(file.path, header, &length), HeaderReadResult::Ok);
    EXPECT_EQ(length, 5028u);
    EXPECT_EQ(header.version(), 105);
    EXPECT_EQ(header.beta(), 3);
    // The beta number 3 sits in the upper half and the version 105 (0x69) in the lower.
    EXPECT_EQ(header.versionWord(), 0x00030069u);
    EXPECT_EQ(header.imageSize(), 5000u);
    EXPECT_EQ(header.filePid(), 0x00017A11u);
}

TEST(FirmwareFile, FilesThatCannotHoldTheirImageAreTold)
{
    FirmwareHeader header;
    header.bytes.fill(0xCC);
    {
        TempFirmware tiny({1, 2, 3}, {});
        EXPECT_EQ(ReadFirmwareHeader(tiny.path, header), HeaderReadResult::TooShortForHeader);
        EXPECT_EQ(header.bytes[0], 0xCC);  // left as it was
    }
    {
        TempFirmware shortImage(Header(5000), PatternImage(4999));
        // The file has 5027 bytes where 28 + 5000 are needed. Unlike the case above, the header is
        // filled in, so a caller can still see the size it announces.
        EXPECT_EQ(ReadFirmwareHeader(shortImage.path, header), HeaderReadResult::TooShortForImage);
        EXPECT_EQ(header.imageSize(), 5000u);
    }
    EXPECT_EQ(ReadFirmwareHeader("/nonexistent/x.dat", header), HeaderReadResult::CannotOpen);
}

TEST(FirmwareFile, ImageAddressesMapToOffset28)
{
    const auto image = PatternImage(5000);
    TempFirmware file(Header(5000), image);
    std::uint8_t first = 0, last = 0;
    ASSERT_TRUE(ReadImageRange(file.path, 0, 1, &first));
    ASSERT_TRUE(ReadImageRange(file.path, 4999, 1, &last));
    EXPECT_EQ(first, image[0]);
    EXPECT_EQ(last, image[4999]);
    // 4096 + 904 is 5000, so this short last block ends exactly at the end of the image.
    EXPECT_EQ(ImageRangeCrc(file.path, 4096, 904), Crc16(image.data() + 4096, 904));
    EXPECT_EQ(ImageRangeCrc(file.path, 0, 0), 0xFFFF);
    // The image has 5000 bytes, so it is the limit of 4096 per range that refuses this one, not
    // the end of the file.
    EXPECT_FALSE(ImageRangeCrc(file.path, 0, 4097).has_value());

    // Only the header differs: every range reads the same.
    TempFirmware other(Header(5000, 0x77), image);
    EXPECT_EQ(ImageRangeCrc(other.path, 0, 4096), ImageRangeCrc(file.path, 0, 4096));
}

TEST(FirmwareFile, RangesPastTheEndOrInALockedFileFailWithoutTouchingTheBuffer)
{
    TempFirmware file(Header(100), PatternImage(100));
    std::uint8_t buffer[46];
    std::fill_n(buffer, 46, 0xEE);
    EXPECT_FALSE(ReadImageRange(file.path, 80, 46, buffer));  // 20 bytes short
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_FALSE(ImageRangeCrc(file.path, 80, 46).has_value());

    // Another holder of the file keeps it from being opened.
    const int holder = open(file.path.c_str(), O_RDONLY);
    // A flock lock belongs to one open of the file, so it conflicts with another open even within
    // this process.
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(ReadImageRange(file.path, 0, 10, buffer));
    FirmwareHeader header;
    EXPECT_EQ(ReadFirmwareHeader(file.path, header), HeaderReadResult::CannotOpen);
    close(holder);
    EXPECT_TRUE(ReadImageRange(file.path, 0, 10, buffer));

    std::remove(file.path.c_str());
    EXPECT_FALSE(ReadImageRange(file.path, 0, 10, buffer));
}
