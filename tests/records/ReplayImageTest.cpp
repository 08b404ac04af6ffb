/*
 * Checks how a firmware file is rebuilt from a record that holds only the header, the block CRCs
 * and the writes sent. One test forces random CRCs onto random blocks through two bytes; the other
 * rebuilds a small file and looks at its header, the sent bytes and each block's CRC. Both measure
 * with CrcOf, which runs Crc16 over part of a buffer.
 */
#include <gtest/gtest.h>

#include <random>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "records/ReplayImage.h"

namespace {

RecordEvent Event(RecordEventKind kind, std::uint64_t timeUs, int handle)
{
    RecordEvent event;
    event.kind = kind;
    event.timeUs = timeUs;
    event.handle = handle;
    return event;
}

// Covers the bytes from `from` up to but not including `to`, so neighbouring blocks can share a
// bound.
std::uint16_t CrcOf(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to)
{
    return Crc16(bytes.data() + from, static_cast<std::int32_t>(to - from));
}

TEST(ReplayImage, TwoBytesGiveABlockAnyCrc)
{
    // A fixed seed gives the same blocks in every run, so the round number in a failure is enough
    // to find it again.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> block(2 + random() % 4096);
        for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
        // At most size - 2, so that the second byte, at + 1, is still inside; a block of 2 bytes
        // always gets 0.
        const std::size_t at = random() % (block.size() - 1);
        const auto crc = static_cast<std::uint16_t>(random());
        const std::vector<std::uint8_t> before = block;
        ASSERT_TRUE(ForceBlockCrc(block, at, crc)) << round;
        EXPECT_EQ(CrcOf(block, 0, block.size()), crc);
        for (std::size_t i = 0; i < block.size(); ++i)
            if (i != at && i != at + 1) {
                ASSERT_EQ(block[i], before[i]) << "byte " << i << " moved";
            }
    }
}

// Written chunks come back at their addresses; every block has its
// recorded CRC, whether it was sent whole, in part or not at all.
TEST(ReplayImage, RebuildsSentBytesAndRecordedBlockCrcs)
{
    UpdateRecord record;
    // Two full blocks and a short one of 100 bytes, hence the three CRCs below.
    const std::uint32_t size = 2 * BlockSize + 100;
    record.header.bytes[0] = 0x69;
    PutU32(&record.header.bytes[8], size);
    PutU32(&record.header.bytes[12], 0x7a11);
    record.blockCrcs = {0x1234, 0xbeef, 0x0042};
    RecordEvent chunk = Event(RecordEventKind::Write, 0, 1);
    // Comes before the Put calls, because it zeroes the rest of the report.
    chunk.report = {CommandReportId, TargetWired};
    PutU32(&chunk.report[CommandLayout::Code], CmdWriteFirmware);
    PutU16(&chunk.report[CommandLayout::Length], 3);
    PutU32(&chunk.report[CommandLayout::Address], BlockSize + 10);
    chunk.report[CommandLayout::Payload] = 0xAA;
    chunk.report[CommandLayout::Payload + 1] = 0xBB;
    chunk.report[CommandLayout::Payload + 2] = 0xCC;
    RecordEvent crcQuery = chunk;  // other commands carry no image bytes
    PutU32(&crcQuery.report[CommandLayout::Code], CmdBlockCrc);
    // The copy still carries AA BB CC. Were it taken for a write, they would land at address 0 and
    // the check for 0xFF there would fail.
    PutU32(&crcQuery.report[CommandLayout::Address], 0);
    record.events = {chunk, crcQuery};

    const std::vector<std::uint8_t> file = RebuildFirmwareFile(record);
    ASSERT_EQ(file.size(), FirmwareHeader::Size + size);
    EXPECT_TRUE(std::equal(record.header.bytes.begin(), record.header.bytes.end(), file.begin()));
    // Without the header, an index into the image is the device address.
    const std::vector<std::uint8_t> image(file.begin() + FirmwareHeader::Size, file.end());
    EXPECT_EQ(image[BlockSize + 10], 0xAA);
    EXPECT_EQ(image[BlockSize + 11], 0xBB);
    EXPECT_EQ(image[BlockSize + 12], 0xCC);
    EXPECT_EQ(image[0], 0xFF);  // nothing sent there: erased flash
    EXPECT_EQ(CrcOf(image, 0, BlockSize), 0x1234);
    // This block holds the three sent bytes, so its CRC has to be reached by changing others.
    EXPECT_EQ(CrcOf(image, BlockSize, 2 * BlockSize), 0xbeef);
    EXPECT_EQ(CrcOf(image, 2 * BlockSize, size), 0x0042);
}

}  // namespace
