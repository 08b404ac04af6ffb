// Which replies an exchange accepts, its attempts, and what it copies.
#include <gtest/gtest.h>

#include "bytes/LittleEndian.h"
#include "hid/CHid.h"
#include "protocol/DeviceCommands.h"
#include "protocol/Queries.h"
#include "protocol/SendCommand.h"
#include "tests/support/ProtocolFixture.h"
#include "tests/support/ScriptedBackend.h"
#include "tests/support/RecordingReporter.h"

namespace {

// Takes the report by value, so one reply can be varied in a table without changing the others.
Report WithByte(Report r, std::size_t at, std::uint8_t value)
{
    r[at] = value;
    return r;
}

}  // namespace

// Each case changes one thing in an otherwise right reply, so a failure points to a single check.
// Byte 5 is the high byte of the code: setting it to 1 turns 0xC1 into 0x01C1, which shows that
// both bytes are compared.
TEST(SendCommand, AcceptsOnlyReportTwoWithStatusZeroAndItsOwnCode)
{
    struct Case {
        const char* name;
        Report reply;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"right", MakeReply(0, 0xC1), true},
        {"byte 1 is not examined", WithByte(MakeReply(0, 0xC1), 1, 0x77), true},
        {"status 1", MakeReply(1, 0xC1), false},
        {"another command's code", MakeReply(0, 0xC3), false},
        {"report id 3", WithByte(MakeReply(0, 0xC1), 0, 3), false},
        {"code high byte set", WithByte(MakeReply(0, 0xC1), 5, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFixture f;
        // The same reply is queued for all three attempts, so a refused one stays refused to the
        // end.
        f.backend.replies = {c.reply, c.reply, c.reply};
        EXPECT_EQ(SendCommand(f.hid, Route::Wired, 1, 0xC1, 0, 0, 0, nullptr, nullptr), c.accepted);
        // A refused reply costs an attempt: three writes in all.
        EXPECT_EQ(f.backend.Count("write"), c.accepted ? 1 : 3);
    }
}

TEST(SendCommand, ThreeAttemptsOfWriteThenReadAndNothingForNoDevice)
{
    ProtocolFixture f;
    EXPECT_FALSE(SendCommand(f.hid, Route::Wired, 1, 4, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(f.backend.Count("write"), 3);
    // Three waiting reads, then one more: the handle must stay quiet for a
    // whole read wait before the exchange gives up.
    EXPECT_EQ(f.backend.Count("read 1000"), 4);
    EXPECT_EQ(f.backend.calls.back(), "read 1000");
    // Every write is preceded by a drain and followed by a waiting read.
    EXPECT_EQ(f.backend.calls.at(0), "read 0");
    EXPECT_EQ(f.backend.calls.at(1), "write");
    EXPECT_EQ(f.backend.calls.at(2), "read 1000");
    // All attempts send the same bytes.
    EXPECT_EQ(f.backend.written.at(0), f.backend.written.at(2));

    // Without a device the exchange ends before its first drain, so the backend sees no call at
    // all.
    ProtocolFixture none;
    EXPECT_FALSE(SendCommand(none.hid, Route::Wired, kNoDevice, 4, 0, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(none.backend.calls.empty());
}

TEST(SendCommand, WriteFailureDoesNotSkipTheRead)
{
    ProtocolFixture f;
    // A failed write does not end the attempt. The reply is still read, and it alone decides the
    // result.
    f.backend.writeResult = -1;
    f.backend.replies.push_back(MakeReply(0, 4));
    EXPECT_TRUE(SendCommand(f.hid, Route::Wired, 1, 4, 0, 0, 0, nullptr, nullptr));
}

TEST(SendCommand, StaleRepliesWaitingBeforeTheWriteAreDropped)
{
    ProtocolFixture f;
    // A late reply to an earlier CRC exchange is already waiting.
    f.backend.waiting.push_back(MakeReply(0, 0xC3, {0x11, 0x11}));
    // Both replies have status 0 and code 0xC3, so nothing in them tells old from new. Only
    // draining before the write keeps 0x11 from being taken as this exchange's answer.
    f.backend.replies.push_back(MakeReply(0, 0xC3, {0x22, 0x22}));
    std::uint8_t data[64] = {};
    EXPECT_TRUE(SendCommand(f.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, data));
    EXPECT_EQ(data[0], 0x22);
}

// A reply carries nothing that ties it to one attempt, so a late one would pass as the answer to
// the next exchange with the same code. The exchange therefore keeps count of what is outstanding:
// a reply with its own code settles the attempt even when refused, while silence or a foreign
// reply does not.
TEST(SendCommand, AReplyStillOwedIsWaitedOutBeforeTheExchangeEnds)
{
    struct Case {
        const char* name;
        std::optional<Report> firstReply;  // what the first attempt reads
        bool owesAReply;                   // the exchange then waits for quiet
    };
    const Case cases[] = {
        {"no reply in time", std::nullopt, true},
        {"another command's reply", MakeReply(0, 3), true},
        {"another report ID", WithByte(MakeReply(0, 0xC3, {0x22, 0x22}), 0, 1), true},
        {"its own reply, refused", MakeReply(1, 0xC3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFixture f;
        // The queue is read in order: the first attempt takes c.firstReply, the second the 0x11
        // reply, and the 0x99 reply is left over for whoever reads next.
        f.backend.replies.push_back(c.firstReply);
        f.backend.replies.push_back(MakeReply(0, 0xC3, {0x11, 0x11}));
        // What the device still sends after the second attempt was answered:
        // the first attempt's reply, late, with another block's CRC.
        f.backend.replies.push_back(MakeReply(0, 0xC3, {0x99, 0x99}));
        std::uint8_t data[64] = {};
        EXPECT_TRUE(SendCommand(f.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, data));
        EXPECT_EQ(data[0], 0x11);
        EXPECT_EQ(f.backend.Count("write"), 2);
        // Quiet wait: the late reply is read and dropped, then one read
        // finds nothing. Without one, it is left for the next exchange.
        EXPECT_EQ(f.backend.Count("read 1000"), c.owesAReply ? 4 : 2);
        // If the first exchange waited for quiet, the queue was empty and this 0x22 reply is the
        // next one read. Otherwise 0x99 is still ahead of it and is taken instead, which proves
        // that no extra read was made.
        f.backend.replies.push_back(MakeReply(0, 0xC3, {0x22, 0x22}));
        EXPECT_TRUE(SendCommand(f.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, data));
        EXPECT_EQ(data[0], c.owesAReply ? 0x22 : 0x99);
    }
}

// Three limits apply to the copy: the length the reply announces, the 46 data bytes a report can
// hold, and the size of the caller's buffer. The smallest wins.
TEST(SendCommand, CopiesAtMostTheReplyDataAndTheCallersBuffer)
{
    ProtocolFixture f;
    std::vector<std::uint8_t> data(46, 0xAB);
    Report reply = MakeReply(0, 0xC3, data);
    PutU16(&reply[6], 200);  // announces more than a report can hold
    f.backend.replies = {reply, reply};
    std::array<std::uint8_t, 8> small{};
    std::uint16_t announced = 0;
    ASSERT_TRUE(SendCommand(f.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, small.data(), small.size(), &announced));
    // The announced length is handed out as the device sent it, 200, although only 8 bytes were
    // copied. A caller must not use it as the number of valid bytes in its buffer.
    EXPECT_EQ(announced, 200);
    EXPECT_EQ(small[7], 0xAB);

    std::array<std::uint8_t, 64> big{};
    ASSERT_TRUE(SendCommand(f.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, big.data(), big.size()));
    EXPECT_EQ(big[45], 0xAB);
    EXPECT_EQ(big[46], 0);  // never beyond the 46 data bytes of a report

    ProtocolFixture empty;
    empty.backend.replies.push_back(MakeReply(0, 0xC3));
    std::array<std::uint8_t, 4> untouched{9, 9, 9, 9};
    // A reply without data is still a success. The buffer keeps its old content, so a caller that
    // needs data has to preset it or look at the announced length.
    EXPECT_TRUE(SendCommand(empty.hid, Route::Wired, 1, 0xC3, 0, 0, 0, nullptr, untouched.data(), 4));
    EXPECT_EQ(untouched[0], 9);
}

// Query replies have layouts of their own, unlike the command replies from MakeReply. The device
// version follows 02 22 at byte 2. Both keyboard replies start 02 04 03 and differ in byte 3: 10
// brings a version at byte 11, 11 brings the link state at byte 10.
TEST(Queries, EachAcceptsOnlyItsOwnReply)
{
    Report version = {};
    version[0] = 2;
    version[1] = 0x22;
    PutU32(&version[2], 0x00030069);
    Report kbVersion = {};
    kbVersion[0] = 2, kbVersion[1] = 4, kbVersion[2] = 3, kbVersion[3] = 10;
    PutU32(&kbVersion[11], 0x00000068);
    Report link = {};
    link[0] = 2, link[1] = 4, link[2] = 3, link[3] = 11, link[10] = 1;

    using QueryFn = std::uint32_t (*)(CHid&, DeviceHandle);
    struct Case {
        const char* name;
        QueryFn query;
        Report reply;
        std::uint32_t result;
        // Needed beside the result because 0 is ambiguous: a link answer of 0 and no valid answer
        // both return it. One write means the reply was accepted, five that every attempt was used
        // up.
        int writes;
    };
    const std::vector<Case> cases = {
        {"device version", QueryDeviceVersion, version, 0x00030069, 1},
        {"keyboard version", QueryKeyboardVersion, kbVersion, 0x68, 1},
        {"link", QueryKeyboardLink, link, 1, 1},
        {"link answer 0 is taken at once", QueryKeyboardLink, WithByte(link, 10, 0), 0, 1},
        {"link reply does not answer the version", QueryKeyboardVersion, link, 0, 5},
        {"version reply does not answer the link", QueryKeyboardLink, kbVersion, 0, 5},
        {"framed reply does not answer a version", QueryDeviceVersion, MakeReply(0, 0x22), 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFixture f;
        // Five copies, one for each attempt a query makes, so a reply that is refused is refused
        // every time.
        for (int i = 0; i < 5; ++i) f.backend.replies.push_back(c.reply);
        EXPECT_EQ(c.query(f.hid, 1), c.result);
        EXPECT_EQ(f.backend.Count("write"), c.writes);
    }
    ProtocolFixture silent;
    EXPECT_EQ(QueryKeyboardLink(silent.hid, 1), 0u);
    EXPECT_EQ(silent.backend.Count("write"), 5);
    EXPECT_EQ(QueryDeviceVersion(silent.hid, kNoDevice), 0u);
}

TEST(DeviceCommands, RefusedChunkShowsItsMessageAndGoesOutAgainReadAnew)
{
    ProtocolFixture f;
    // The three refusals use up the attempts of one exchange, and the fourth reply answers the
    // first attempt of the next. That is why only one message is reported.
    f.backend.replies = {MakeReply(1, 3), MakeReply(1, 3), MakeReply(1, 3), MakeReply(0, 3)};
    EXPECT_EQ(writeFirmware(f.ctx, 1, 0, 10), WriteResult::Done);
    EXPECT_EQ(f.reporter.reports, std::vector<std::string>{"chunk refused"});
    ASSERT_EQ(f.backend.written.size(), 4u);
    EXPECT_EQ(f.backend.written[3], f.backend.written[0]);
    // The file is read once per exchange, not once per attempt: four writes, but two reads.
    EXPECT_EQ(f.image.reads.size(), 2u);
}

TEST(DeviceCommands, ChunkRepetitionIsBoundedOnlyWhenAsked)
{
    ProtocolFixture f;
    f.ctx.chunkRetryLimit = 2;
    // No replies are queued, so silence counts as a refusal here. Three exchanges of three
    // attempts each make the nine writes below.
    EXPECT_EQ(writeFirmware(f.ctx, 1, 0, 10), WriteResult::Refused);
    EXPECT_EQ(f.reporter.reports.size(), 3u);  // the first refusal and two repetitions
    EXPECT_EQ(f.backend.Count("write"), 9);
}

TEST(DeviceCommands, UnreadableFileSendsNothing)
{
    ProtocolFixture f;
    f.image.readable = false;
    // The chunk is read from the file before anything is sent, so a failed read leaves the device
    // untouched.
    EXPECT_EQ(writeFirmware(f.ctx, 1, 0, 100), WriteResult::ReadFailed);
    EXPECT_EQ(f.backend.Count("write"), 0);
}

// The device is asked first and the file's CRC is worked out only after an answer, which is why
// crcReads is 0 when there is none. No answer also gives Differs; just the reported message tells
// it from a real mismatch.
TEST(DeviceCommands, BlockCrcOutcomes)
{
    struct Case {
        const char* name;
        std::vector<std::optional<Report>> replies;
        bool fileReadable;
        CrcResult result;
        std::vector<std::string> reports;
        int crcReads;
    };
    const std::vector<Case> cases = {
        {"equal", {MakeReply(0, 0xC3, {0xEF, 0xBE})}, true, CrcResult::Equal, {}, 1},
        {"differs", {MakeReply(0, 0xC3, {0xEE, 0xBE})}, true, CrcResult::Differs, {}, 1},
        {"one data byte only", {MakeReply(0, 0xC3, {0xEF})}, true, CrcResult::Differs, {}, 1},
        {"no answer", {}, true, CrcResult::Differs, {"crc exchange failed"}, 0},
        {"file unreadable", {MakeReply(0, 0xC3, {0xEF, 0xBE})}, false, CrcResult::FileUnreadable, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtocolFixture f;
        // The device sends its CRC low byte first, so EF BE matches. A lone EF must not match,
        // though it equals the low byte.
        f.image.crc = 0xBEEF;
        f.image.readable = c.fileReadable;
        for (const auto& reply : c.replies) f.backend.replies.push_back(reply);
        EXPECT_EQ(VerifyBlockCrc(f.ctx, 1, 0, 4096), c.result);
        EXPECT_EQ(f.reporter.reports, c.reports);
        EXPECT_EQ(f.image.crcReads, c.crcReads);
    }
}

TEST(DeviceCommands, RefusedEraseShowsItsMessage)
{
    ProtocolFixture f;
    // One refusal for each attempt of the exchange; the message comes once, after the last.
    f.backend.replies = {MakeReply(1, 4), MakeReply(1, 4), MakeReply(1, 4)};
    EXPECT_EQ(eraseFlash(f.ctx, 1, 0), EraseResult::Refused);
    EXPECT_EQ(f.reporter.reports, std::vector<std::string>{"erase refused"});
    ProtocolFixture none;
    // A missing device gives the same result and message as a refusal, but without touching the
    // backend.
    EXPECT_EQ(eraseFlash(none.ctx, kNoDevice, 0), EraseResult::Refused);
    EXPECT_EQ(none.reporter.reports, std::vector<std::string>{"erase refused"});
    EXPECT_TRUE(none.backend.calls.empty());
}
