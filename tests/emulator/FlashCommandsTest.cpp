// Framed commands against the device's own flash, on its cable (target 5).
#include <gtest/gtest.h>

#include <algorithm>

#include "EmulatorTestSupport.h"
#include "tests/support/PatternImage.h"
#include "bytes/LittleEndian.h"

using namespace emutest;

namespace {

// Four sectors, 16384 bytes: small enough to compare whole after each case, with an end that is
// easy to cross.
constexpr std::uint32_t FlashSize = 4 * 4096;

Scenario SmallFlash()
{
    Scenario s = FastScenario();
    s.flashSize = FlashSize;
    return s;
}

}  // namespace

TEST(FlashCommands, WriteAndsIntoUnerasedFlashAndEraseRestoresSector)
{
    EmulatorRig rig(SmallFlash());
    Bytes initial(FlashSize, 0xFF);
    initial[0] = 0xF0;
    initial[4096] = 0x00;  // next sector, must survive the erase of sector 0
    rig.backend.SetFlash(EmulatedProduct::Keyboard, initial);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    // Writes and erases are refused until an update has been begun on the device.
    rig.BeginOn(h);

    const auto written = rig.Exchange(h, Write(0, {0x3C, 0x0F}));
    ASSERT_TRUE(written);
    // Replies start with 2 where requests start with 0x81; the second byte repeats the target.
    EXPECT_EQ((*written)[0], 2);
    EXPECT_EQ((*written)[1], 5);
    EXPECT_EQ(Status(*written), 0);
    EXPECT_EQ(Code(*written), 3);
    auto flash = rig.backend.Flash(EmulatedProduct::Keyboard);
    EXPECT_EQ(flash[0], 0x30);  // 0xF0 & 0x3C: NOR only clears bits
    EXPECT_EQ(flash[1], 0x0F);

    const auto erased = rig.Exchange(h, Erase(0));
    ASSERT_TRUE(erased);
    EXPECT_EQ(Status(*erased), 0);
    EXPECT_EQ(Code(*erased), 4);
    flash = rig.backend.Flash(EmulatedProduct::Keyboard);
    EXPECT_EQ(Bytes(flash.begin(), flash.begin() + 4096), Bytes(4096, 0xFF));
    EXPECT_EQ(flash[4096], 0x00);

    const Bytes chunk = PatternImage(46, 1);  // a full chunk fills the report to byte 63
    // Starts at 16338 and ends exactly at the end of flash, so a bounds check that is off by one
    // would refuse it.
    ASSERT_EQ(Status(*rig.Exchange(h, Write(FlashSize - 46, chunk))), 0);
    flash = rig.backend.Flash(EmulatedProduct::Keyboard);
    EXPECT_EQ(Bytes(flash.end() - 46, flash.end()), chunk);
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).erases, 1u);
    // Two writes were accepted, the two-byte one and the full chunk; the count is of chunks, not
    // bytes.
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).chunkWrites, 2u);
}

TEST(FlashCommands, ErasesAreRefusedUnlessBegunAlignedAndInside)
{
    struct Case {
        const char* name;
        bool begin;
        std::uint32_t address;
        std::uint16_t status;
    };
    // Each refused row breaks one rule. In the last one 0xFFFFF000 + 4096 wraps to 0 in 32 bits,
    // so a check that merely adds the size and compares would let it through.
    const Case cases[] = {
        {"last sector", true, FlashSize - 4096, 0},
        {"no update begun", false, 0, 1},
        {"not sector aligned", true, 100, 1},
        {"past the end", true, FlashSize, 1},
        {"far past the end", true, 0xFFFFF000u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig(SmallFlash());
        // Filled with zeros so that erased bytes stand out: an accepted erase leaves exactly 4096
        // bytes of 0xFF, a refused one leaves none.
        rig.backend.SetFlash(EmulatedProduct::Keyboard, Bytes(FlashSize, 0x00));
        const auto h = rig.Open(EmulatedProduct::Keyboard);
        if (c.begin) rig.BeginOn(h);
        const auto reply = rig.Exchange(h, Erase(c.address));
        ASSERT_TRUE(reply);
        EXPECT_EQ(Status(*reply), c.status);
        EXPECT_EQ(Code(*reply), 4);
        const auto flash = rig.backend.Flash(EmulatedProduct::Keyboard);
        const auto ff = static_cast<std::size_t>(std::count(flash.begin(), flash.end(), 0xFF));
        EXPECT_EQ(ff, c.status == 0 ? 4096u : 0u);
    }
}

TEST(FlashCommands, WritesAreRefusedWithoutChangingFlash)
{
    struct Case {
        const char* name;
        bool begin;
        // Damages a request that was valid when built, so each case fails for the reason in its
        // name.
        std::function<void(Report&)> spoil;
        std::uint32_t address;
    };
    // The four-byte write at FlashSize - 2 runs two bytes over. The blank-payload row uses the
    // form Restart is sent in, CRC 0xFFFF over zeros, which a write must not get away with. A
    // length of 47 is one more than the 46 bytes that fit behind the 18-byte header.
    const Case cases[] = {
        {"no update begun", false, [](Report&) {}, 0},
        {"payload crc wrong", true, [](Report& r) { r[8] ^= 1; }, 0},
        {"blank-payload form is not enough for a write", true,
         [](Report& r) { PutU16(&r[8], 0xFFFF); std::fill(r.begin() + 18, r.end(), 0); }, 0},
        {"byte count differs from length", true, [](Report& r) { PutU32(&r[10], 3); }, 0},
        {"runs past the end of flash", true, [](Report&) {}, FlashSize - 2},
        {"length above 46", true, [](Report& r) { PutU16(&r[6], 47); PutU32(&r[10], 47); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorRig rig(SmallFlash());
        const auto h = rig.Open(EmulatedProduct::Keyboard);
        if (c.begin) rig.BeginOn(h);
        // The payload starts with 0x00, so even a partly accepted write would clear bits in the
        // erased flash and be seen below.
        Report request = Write(c.address, {0x00, 0x11, 0x22, 0x33});
        c.spoil(request);
        const auto reply = rig.Exchange(h, request);
        ASSERT_TRUE(reply);
        // Any status but 0 counts as a refusal here; the reply must still name the write command.
        EXPECT_NE(Status(*reply), 0);
        EXPECT_EQ(Code(*reply), 3);
        EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Keyboard), Bytes(FlashSize, 0xFF));
        EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).chunkWrites, 0u);
    }
}

TEST(FlashCommands, RangeCrcReportsCrc16OfTheFlashRange)
{
    struct Case {
        std::uint32_t address;
        std::uint32_t size;
        bool accepted;
    };
    // A range may cross sectors, as 8190 to 8290 does at 8192, and may be empty, but may not
    // exceed 4096 bytes or leave the flash. 0xFFFFFFF0 + 32 wraps to 16, so the last row catches a
    // bounds check that overflows.
    const Case cases[] = {
        {4096, 4096, true},
        {8190, 100, true},  // ranges need not follow sectors
        {0, 0, true},
        {FlashSize - 4096, 4096, true},
        {FlashSize - 10, 4096, false},
        {0, 4097, false},
        {0xFFFFFFF0u, 32, false},
    };
    // One rig serves all the cases, since a CRC request changes nothing in flash. No begin is
    // sent, so these requests must work outside an update too.
    EmulatorRig rig(SmallFlash());
    const Bytes content = PatternImage(FlashSize, 3);
    rig.backend.SetFlash(EmulatedProduct::Keyboard, content);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.address << "+" << c.size);
        const auto reply = rig.Exchange(h, RangeCrc(c.address, c.size));
        ASSERT_TRUE(reply);
        EXPECT_EQ(Code(*reply), 0xC3);
        if (!c.accepted) {
            EXPECT_NE(Status(*reply), 0);
            continue;
        }
        EXPECT_EQ(Status(*reply), 0);
        // The reply's payload length: the CRC takes two bytes, found at offset 18.
        EXPECT_EQ(GetU16(&(*reply)[6]), 2);
        EXPECT_EQ(CrcData(*reply), Crc16(content.data() + c.address, static_cast<std::int32_t>(c.size)));
    }
}

TEST(FlashCommands, OtherCommandsAnswerWithTheirCodeAndUnknownOnesAreRefused)
{
    EmulatorRig rig;
    const auto h = rig.Open(EmulatedProduct::Dongle);
    // The low half of 0x10003 is 3, the write command, so the device must compare all 32 bits of
    // the code to refuse it, though its reply can show only 0x0003.
    const struct {
        Report request;
        std::uint16_t status;
        std::uint16_t code;
    } cases[] = {
        {Begin(), 0, 0xC1},
        {Finish(4096, 0x0065), 0, 0xC4},
        {Command(5, 0xC4, {1, 2, 3}), 1, 0xC4},  // finish without its version word
        {Command(5, 0x55, {}), 1, 0x55},
        {Command(5, 0x10003, {}), 1, 0x0003},  // only the low 16 bits are echoed
    };
    for (const auto& c : cases) {
        const auto reply = rig.Exchange(h, c.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(Status(*reply), c.status);
        EXPECT_EQ(Code(*reply), c.code);
    }
}

// Target 5 means whichever device is on the cable, so the same requests that program the keyboard
// elsewhere land in the dongle's flash here and leave the keyboard's erased.
TEST(FlashCommands, DongleProgramsItsOwnFlashOnItsCable)
{
    EmulatorRig rig(SmallFlash());
    const auto h = rig.Open(EmulatedProduct::Dongle);
    rig.BeginOn(h);
    ASSERT_EQ(Status(*rig.Exchange(h, Write(10, {0x12}))), 0);
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Dongle)[10], 0x12);
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Keyboard), Bytes(FlashSize, 0xFF));
}
