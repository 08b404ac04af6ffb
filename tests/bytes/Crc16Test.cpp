/*
 * Checks the CRC against fixed results; a zero or negative length must give 0xFFFF, the value for
 * no bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "bytes/Crc16.h"

TEST(Crc16, PublishedCheckValuesAndEmptyRanges)
{
    const std::string digits = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(digits.data());
    EXPECT_EQ(Crc16(bytes, 9), 0x4B37);
    EXPECT_EQ(Crc16(bytes, 0), 0xFFFF);
    EXPECT_EQ(Crc16(bytes, -5), 0xFFFF);
    const std::uint8_t zero = 0;
    EXPECT_EQ(Crc16(&zero, 1), 0x40BF);
}
