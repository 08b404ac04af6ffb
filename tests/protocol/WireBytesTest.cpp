// The exact bytes every command and query puts on the wire.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "hid/CHid.h"
#include "image/FirmwareHeader.h"
#include "protocol/DeviceCommands.h"
#include "protocol/Queries.h"
#include "protocol/SendCommand.h"
#include "tests/support/ProtocolFixture.h"
#include "tests/support/Hex.h"
#include "tests/support/ScriptedBackend.h"
#include "tests/support/RecordingReporter.h"

namespace {

// Each byte is 0xA0 plus its offset, so a value on the wire tells which header byte it came from:
// 0xA8 is byte 8.
FirmwareHeader SampleHeader()
{
    FirmwareHeader header;
    std::iota(header.bytes.begin(), header.bytes.end(), std::uint8_t{0xA0});
    return header;
}

struct WireCase {
    const char* name;
    Route route;
    std::function<void(ProtocolFixture&)> send;
    std::uint16_t replyCode;  // 0 for queries
    std::string expectedPrefix;  // bytes 0.. as hex; every later byte must be 0
};

}  // namespace

TEST(WireBytes, EveryCommandAndQuery)
{
    // In the commands, byte 1 follows the route, 05 for wired and 06 for wireless, and bytes 8 and
    // 9 stay ff ff because there is no payload to sum. The erase address starts at byte 14, low
    // byte first, so 0x2000 appears as 00 20.
    const std::vector<WireCase> cases = {
        {"begin, cable", Route::Wired, [](ProtocolFixture& f) { BeginUpdate(f.ctx, 1); }, 0xC1,
         "81 05 c1 00 00 00 00 00 ff ff"},
        {"begin, through the dongle", Route::Wireless, [](ProtocolFixture& f) { BeginUpdate(f.ctx, 1); }, 0xC1,
         "81 06 c1 00 00 00 00 00 ff ff"},
        {"erase 0x2000", Route::Wired, [](ProtocolFixture& f) { eraseFlash(f.ctx, 1, 0x2000); }, 4,
         "81 05 04 00 00 00 00 00 ff ff 00 00 00 00 00 20"},
        {"restart", Route::Wireless, [](ProtocolFixture& f) { RestartDevice(f.ctx, 1); }, 7,
         "81 06 07 00 00 00 08 00 ff ff 08"},
        {"device version", Route::Wired, [](ProtocolFixture& f) { QueryDeviceVersion(f.hid, 1); }, 0, "81 05 00 21 01"},
        {"keyboard version", Route::Wireless, [](ProtocolFixture& f) { QueryKeyboardVersion(f.hid, 1); }, 0, "81 04 0a"},
        {"keyboard link", Route::Wired, [](ProtocolFixture& f) { QueryKeyboardLink(f.hid, 1); }, 0, "81 04 0b"},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFixture f;
        f.ctx.route = c.route;
        // A matching code lets a command finish at its first attempt. Queries expect other layouts
        // and may refuse this reply and write again, so only the first report is compared.
        f.backend.replies.push_back(MakeReply(0, c.replyCode, {0x34, 0x12}));
        c.send(f);
        ASSERT_GE(f.backend.written.size(), 1u);
        const Report& sent = f.backend.written.front();
        // Each byte takes two digits and a space, except that the last has no space: "81 04 0a"
        // has 8 characters, and (8 + 1) / 3 is 3.
        const std::size_t count = (c.expectedPrefix.size() + 1) / 3;
        EXPECT_EQ(Hex(sent, count), c.expectedPrefix);
        EXPECT_TRUE(ZeroFrom(sent, count)) << Hex(sent, 64);
    }
}

TEST(WireBytes, BlockCrcCarriesRangeWithItsCrc)
{
    ProtocolFixture f;
    f.backend.replies.push_back(MakeReply(0, 0xC3, {0x34, 0x12}));
    EXPECT_EQ(CheckBlockCrc(f.ctx, 1, 8192, 4096), CrcResult::Equal);
    const Report& sent = f.backend.written.at(0);
    // Address 8192 (0x2000), then size 4096 (0x1000), low byte first, then four zero bytes. The
    // CRC covers just these 12 bytes, not the report's header, and goes into bytes 8 and 9.
    const std::array<std::uint8_t, 12> payload = {0x00, 0x20, 0, 0, 0x00, 0x10, 0, 0, 0, 0, 0, 0};
    const std::uint16_t crc = Crc16(payload.data(), 12);
    EXPECT_EQ(Hex(sent, 18), "81 05 c3 00 00 00 0c 00 " +
                                 Hex(std::array<std::uint8_t, 2>{std::uint8_t(crc), std::uint8_t(crc >> 8)}, 2) +
                                 " 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Hex(std::vector<std::uint8_t>(sent.begin() + 18, sent.begin() + 30), 12),
              "00 20 00 00 00 10 00 00 00 00 00 00");
    EXPECT_TRUE(ZeroFrom(sent, 30));
}

TEST(WireBytes, FinishSendsImageSizeThenVersionWordInFileOrder)
{
    ProtocolFixture f;
    f.backend.replies.push_back(MakeReply(0, 0xC4));
    const FirmwareHeader header = SampleHeader();
    EXPECT_TRUE(FinishUpdate(f.ctx, 1, header.imageSize(), header.versionWord()));
    const Report& sent = f.backend.written.at(0);
    // Image size first, from header bytes 8 to 11, then the version word from bytes 0 to 3. Since
    // the fields are read and sent low byte first, the bytes keep their file order within each
    // field.
    const std::array<std::uint8_t, 8> payload = {0xA8, 0xA9, 0xAA, 0xAB, 0xA0, 0xA1, 0xA2, 0xA3};
    const std::uint16_t crc = Crc16(payload.data(), 8);
    EXPECT_EQ(Hex(sent, 26), "81 05 c4 00 00 00 08 00 " +
                                 Hex(std::array<std::uint8_t, 2>{std::uint8_t(crc), std::uint8_t(crc >> 8)}, 2) +
                                 " 08 00 00 00 00 00 00 00 a8 a9 aa ab a0 a1 a2 a3");
    EXPECT_TRUE(ZeroFrom(sent, 26));
}

TEST(WireBytes, PayloadOf46FillsTheReportAndLengthWithoutPayloadKeepsCrcEmpty)
{
    std::array<std::uint8_t, 46> payload;
    payload.fill(0xEE);
    // The payload starts at byte 18, and 18 + 46 is 64, so its last byte is the last of the
    // report.
    Report full = BuildCommandReport(Route::Wired, 3, 46, 46, 0x100, payload.data());
    EXPECT_EQ(full[63], 0xEE);
    EXPECT_EQ(GetU16(&full[8]), Crc16(payload.data(), 46));

    // Length and payload are independent: a length of 8 is sent as given, but with no payload
    // pointer the CRC keeps its starting value.
    Report bare = BuildCommandReport(Route::Wired, 9, 8, 0, 0, nullptr);
    EXPECT_EQ(GetU16(&bare[6]), 8);
    EXPECT_EQ(GetU16(&bare[8]), 0xFFFF);
    EXPECT_TRUE(ZeroFrom(bare, 18));
}

TEST(Chunking, WriteFirmwareCutsRangesInto46ByteChunks)
{
    struct Case {
        std::uint16_t count;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> chunks;  // first, second, last
        std::size_t total;
    };
    const std::vector<Case> cases = {
        {0, {}, 0},
        {46, {{0x1000, 46}}, 1},
        {47, {{0x1000, 46}, {0x1000 + 46, 1}}, 2},
        {4096, {{0x1000, 46}, {0x1000 + 46, 46}, {0x1000 + 4094, 2}}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ProtocolFixture f;
        // One accepting reply per chunk; a missing one would cause repeated writes and upset the
        // count below.
        for (std::size_t i = 0; i < c.total; ++i) f.backend.replies.push_back(MakeReply(0, 3));
        EXPECT_EQ(writeFirmware(f.ctx, 1, 0x1000, c.count), WriteResult::Done);
        ASSERT_EQ(f.backend.written.size(), c.total);
        // Must come before c.total - 1 is worked out below, which would wrap for 0.
        if (c.total == 0) continue;
        std::vector<std::pair<std::uint32_t, std::uint16_t>> all;
        for (const Report& r : f.backend.written) {
            all.emplace_back(GetU32(&r[14]), GetU16(&r[6]));
            EXPECT_EQ(GetU32(&r[10]), GetU16(&r[6]));  // byteCount == length
            // The payload is the file's bytes at that address.
            EXPECT_EQ(r[18], static_cast<std::uint8_t>(GetU32(&r[14]) % 251));
        }
        std::vector<std::pair<std::uint32_t, std::uint16_t>> seen;  // first, second, last
        // The set drops duplicates when there are few chunks: a total of 2 leaves 0 and 1, and a
        // total of 1 leaves 0 after the bounds check. For 4096 bytes, 89 full chunks cover 4094,
        // so the last one has index 89 and carries 2 bytes.
        for (std::size_t i : std::set<std::size_t>{0, 1, c.total - 1})
            if (i < c.total) seen.push_back(all[i]);
        EXPECT_EQ(seen, c.chunks);
        EXPECT_TRUE(f.reporter.reports.empty());
    }
}
