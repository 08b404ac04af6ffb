// The firmware format both ways, in memory: what the writer lays down, what
// the parser reads back, and where the image ranges are taken from.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/FirmwareFormat.h"
#include "image/ImageRange.h"
#include "tests/support/Hex.h"

// The sample values have a different byte in nearly every place, so swapped bytes or fields show.
// Version takes bytes 0 and 1, beta 2 and 3, image size 8 to 11 and product ID 12 to 15; 0x0169
// comes out as 69 01.
TEST(FirmwareFormat, TheWriterLaysEachFieldLowByteFirstAndZerosTheRest)
{
    // Upper bits everywhere: the product ID keeps its high 16 bits.
    const auto header = FirmwareHeaderBytes(0x0169, 0x0203, 0x01020304, 0xA1B27A11);
    EXPECT_EQ(Hex(header, header.size()),
              "69 01 03 02 00 00 00 00 04 03 02 01 11 7a b2 a1 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(FirmwareFormat, WhatIsWrittenParsesBackAndHoldsItsWholeImage)
{
    struct Case {
        const char* name;
        std::uint16_t version, beta;
        std::uint32_t pid;
        std::size_t imageSize;
    };
    const Case cases[] = {
        {"release for the keyboard", 105, 0, 0x7A11, 5000},
        {"beta with an empty image", 200, 3, 0x7A17, 0},
        {"every field at its top", 0xFFFF, 0xFFFF, 0xFFFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> image(c.imageSize);
        // The values go 3, 10, 17 and repeat only after 256 bytes, so an image shifted by a few
        // bytes cannot compare equal.
        for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const std::vector<std::uint8_t> file = FirmwareFileBytes(c.version, c.beta, c.pid, image);
        ASSERT_EQ(file.size(), 28 + image.size());
        EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 28, file.end()), image);

        const auto header = ParseFirmwareHeader(file);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->version(), c.version);
        EXPECT_EQ(header->beta(), c.beta);
        // Beta is widened to 32 unsigned bits before the shift, since 0xFFFF << 16 would overflow
        // an int. Version 200 with beta 3 gives 0x000300C8.
        EXPECT_EQ(header->versionWord(), c.version | std::uint32_t{c.beta} << 16);
        EXPECT_EQ(header->imageSize(), c.imageSize);
        EXPECT_EQ(header->filePid(), c.pid);
        EXPECT_TRUE(HoldsWholeImage(*header, file.size()));
        // For the empty image this is 27 bytes, less than the header alone.
        EXPECT_FALSE(HoldsWholeImage(*header, file.size() - 1));  // one byte short
    }
}

TEST(FirmwareFormat, FewerThan28BytesHoldNoHeaderAndBytesAfterThemAreNotPartOfIt)
{
    const std::vector<std::uint8_t> file = FirmwareFileBytes(105, 0, 0x7A11, std::vector<std::uint8_t>(4, 0xEE));
    EXPECT_FALSE(ParseFirmwareHeader({}).has_value());
    EXPECT_FALSE(ParseFirmwareHeader(std::span(file).first(27)).has_value());
    const auto justTheHeader = ParseFirmwareHeader(std::span(file).first(28));
    const auto withImage = ParseFirmwareHeader(file);
    ASSERT_TRUE(justTheHeader && withImage);
    // Parsing 28 bytes or all 32 must give the same header, so the four 0xEE image bytes have no
    // influence on it.
    EXPECT_EQ(justTheHeader->bytes, withImage->bytes);
    EXPECT_EQ(Hex(withImage->bytes, 28), Hex(file, 28));
}

TEST(FirmwareFormat, TheWholeImageCheckDoesNotWrapNear4GiB)
{
    FirmwareHeader header{FirmwareHeaderBytes(105, 0, 0xFFFFFFFF, 0x7A11)};
    // In 32 bits, 28 + 0xFFFFFFFF would wrap to 27 and a 28-byte file would pass.
    EXPECT_FALSE(HoldsWholeImage(header, 28));
    // One byte short of 28 + 0xFFFFFFFF; the next line is the exact fit. Both sums need more than
    // 32 bits, hence the ull suffix.
    EXPECT_FALSE(HoldsWholeImage(header, 0xFFFFFFFFull + 27));
    EXPECT_TRUE(HoldsWholeImage(header, 0xFFFFFFFFull + 28));
    header = FirmwareHeader{FirmwareHeaderBytes(105, 0, 0, 0x7A11)};
    EXPECT_TRUE(HoldsWholeImage(header, 28));
    EXPECT_FALSE(HoldsWholeImage(header, 27));
}

TEST(ImageRange, RangesAreAskedForAt28PlusTheAddressAndNeverBeyondOneBlock)
{
    std::vector<std::uint64_t> offsets;
    // Stands in for the file: it records each offset asked for and always succeeds, so a false
    // result below comes from the range checks and not from reading.
    const FileBytesReader file = [&](std::uint64_t offset, std::uint8_t* dest, std::uint32_t size) {
        offsets.push_back(offset);
        std::fill_n(dest, size, std::uint8_t{0x5A});
        return true;
    };
    // One byte more than the limit, so the buffer would still hold the oversized request if it
    // were ever read.
    std::vector<std::uint8_t> dest(MaxImageRange + 1, 0);
    EXPECT_TRUE(ReadImageRange(file, 0xFFFFFFF0, 16, dest.data()));  // past 4 GiB in the file, not wrapped
    EXPECT_EQ(dest[15], 0x5A);
    EXPECT_TRUE(ReadImageRange(file, 7, 0, dest.data()));
    EXPECT_FALSE(ReadImageRange(file, 0, MaxImageRange + 1, dest.data()));
    EXPECT_EQ(ImageRangeCrc(file, 7, 0), 0xFFFF);
    EXPECT_FALSE(ImageRangeCrc(file, 0, MaxImageRange + 1).has_value());
    EXPECT_TRUE(ImageRangeCrc(file, 100, MaxImageRange).has_value());
    // Five of the seven calls leave no trace here or count once: empty and oversized ranges never
    // reach the reader. What remains is 28 + 0xFFFFFFF0 = 0x10000000C and 28 + 100 = 128.
    EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x10000000Cull, 128}));
}
