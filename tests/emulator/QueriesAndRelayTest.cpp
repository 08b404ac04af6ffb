// The three queries and the dongle relaying framed commands to its keyboard.
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"

using namespace emutest;

namespace {

// Checks the replies to queries and the dongle's role as a relay, mostly by sending one report and
// comparing what comes back. Queries are answered with fixed markers and little-endian results,
// while commands with target 6 travel through the dongle and act on the keyboard's flash and
// counters. The link state decides whether the keyboard can be reached that way, and a request
// that can't be served shows as silence, not as an error reply. The last test reads the transcript
// to see what the radio costs in time.
Scenario Versions()
{
    Scenario s = FastScenario();
    s.keyboard.version = 0x00030068;  // 1.04 beta 3
    // 0x66 is 102, so 1.02. It differs from the keyboard's version, so a reply also shows which
    // device it speaks for.
    s.dongle.version = 0x00000066;
    return s;
}

// Builds a whole report from the few bytes that matter. The rest is zero, so comparing against it
// also fails on a stray byte anywhere else in the reply.
Report Expected(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes)
{
    Report r{};
    for (const auto& [at, value] : bytes) r[at] = value;
    return r;
}

}  // namespace

TEST(Queries, RepliesCarryTheirMarkersAndResultsByteForByte)
{
    EmulatorRig rig(Versions());
    const auto keyboard = rig.Open(EmulatedProduct::Keyboard);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);

    // The version starts at byte 2, low byte first: 0x00030068 goes out as 68 00 03 00, which
    // leaves only bytes 2 and 4 to name.
    EXPECT_EQ(rig.Exchange(keyboard, DeviceVersionQuery()),
              Expected({{0, 2}, {1, 0x22}, {2, 0x68}, {4, 0x03}}));
    EXPECT_EQ(rig.Exchange(dongle, DeviceVersionQuery()), Expected({{0, 2}, {1, 0x22}, {2, 0x66}}));
    EXPECT_EQ(rig.Exchange(dongle, KeyboardQuery(10)),
              Expected({{0, 2}, {1, 4}, {2, 3}, {3, 10}, {11, 0x68}, {13, 0x03}}));
    // Query 11 returns the link state as a flag in byte 10, while query 10 returns the keyboard's
    // version from byte 11 on. Byte 3 repeats the query number.
    EXPECT_EQ(rig.Exchange(dongle, KeyboardQuery(11)), Expected({{0, 2}, {1, 4}, {2, 3}, {3, 11}, {10, 1}}));

    rig.backend.SetLinked(false);
    // The dongle still answers without a link. The flag and the version are then zero, so a
    // version of 0 stands for a keyboard out of reach.
    EXPECT_EQ(rig.Exchange(dongle, KeyboardQuery(11)), Expected({{0, 2}, {1, 4}, {2, 3}, {3, 11}}));
    EXPECT_EQ(rig.Exchange(dongle, KeyboardQuery(10)), Expected({{0, 2}, {1, 4}, {2, 3}, {3, 10}}));
}

TEST(Queries, RequestsNotMeantForTheDeviceGetNoReply)
{
    EmulatorRig rig(Versions());
    const auto keyboard = rig.Open(EmulatedProduct::Keyboard);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    Report wrongId = DeviceVersionQuery();
    // Everything but the report ID stays valid, so the ID alone must cause the silence.
    wrongId[0] = 0x80;
    const struct {
        const char* name;
        DeviceHandle handle;
        Report request;
    } cases[] = {
        {"report ID other than 0x81", keyboard, wrongId},
        {"keyboard query on the keyboard's own cable", keyboard, KeyboardQuery(11)},
        {"wireless command to a keyboard on its cable", keyboard, Begin(6)},
        {"unknown keyboard query", dongle, KeyboardQuery(12)},
        {"unknown target", dongle, Begin(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(rig.Exchange(c.handle, c.request));
    }
    // Ignored requests don't show in the statistics either.
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).requests, 0u);
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Dongle).requests, 0u);
}

TEST(Relay, DongleRelaysFramedCommandsToTheKeyboardFlash)
{
    Scenario s = FastScenario();
    // Off its cable, the keyboard can be reached only through the dongle.
    s.keyboard.onCable = false;
    EmulatorRig rig(s);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    rig.BeginOn(dongle, 6);

    const auto reply = rig.Exchange(dongle, Write(4, {0x5A, 0xA5}, 6));
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[1], 6);
    EXPECT_EQ(Status(*reply), 0);
    EXPECT_EQ(Code(*reply), 3);
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Keyboard)[4], 0x5A);
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Keyboard)[5], 0xA5);
    // The same offset in the dongle's own flash is still erased, so the write was passed on and
    // not carried out locally.
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Dongle)[4], 0xFF);

    const auto crc = rig.Exchange(dongle, RangeCrc(0, 8, 6));
    ASSERT_TRUE(crc);
    const auto flash = rig.backend.Flash(EmulatedProduct::Keyboard);
    // The range of 8 bytes takes in the two just written at 4 and 5, so the checksum is worked out
    // over the keyboard's current flash.
    EXPECT_EQ(CrcData(*crc), Crc16(flash.data(), 8));
    // Begin, write and checksum make 3. The dongle carries them but does not count them as its
    // own.
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).requests, 3u);
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Dongle).requests, 0u);
}

TEST(Relay, UnlinkedKeyboardIsNotReachedAndRelinkRestoresIt)
{
    EmulatorRig rig;
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    rig.backend.SetLinked(false);
    EXPECT_FALSE(rig.Exchange(dongle, Begin(6)));
    // The request is lost on the way and doesn't count for the keyboard.
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).requests, 0u);

    rig.backend.SetLinked(true);
    const auto reply = rig.Exchange(dongle, Begin(6));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Code(*reply), 0xC1);
}

TEST(Relay, RadioHopsLengthenOnlyWirelessExchanges)
{
    Scenario s = FastScenario();
    s.latencyUsPerReport = 1000;
    s.radioHopUs = 2000;
    EmulatorRig rig(s);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    rig.Exchange(dongle, DeviceVersionQuery());
    rig.Exchange(dongle, KeyboardQuery(11));
    rig.Exchange(dongle, Begin(6));

    const auto transcript = rig.backend.Transcript();
    ASSERT_EQ(transcript.size(), 6u);
    // 1000 us for the frame give 1.0 ms. The two wireless exchanges add 2000 us out and 2000 us
    // back, which makes 5.0 ms.
    const double expectedMs[] = {1.0, 5.0, 5.0};  // USB frame, plus a hop each way over the radio
    for (std::size_t i = 0; i < 3; ++i) {
        // Requests and replies alternate as long as the exchanges run one after another: exchange
        // 1 has records 2 and 3.
        const WireRecord& request = transcript[2 * i];
        const WireRecord& reply = transcript[2 * i + 1];
        EXPECT_TRUE(request.toDevice);
        EXPECT_FALSE(reply.toDevice);
        EXPECT_EQ(reply.target, request.target);
        // Even a relayed reply is recorded under the dongle, the device on whose handle it
        // arrives. The target tells the routes apart.
        EXPECT_EQ(reply.device, EmulatedProduct::Dongle);
        EXPECT_NEAR(reply.timeMs - request.timeMs, expectedMs[i], 0.01);
    }
}
