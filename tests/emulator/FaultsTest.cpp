// Injected faults: which request they hit, what goes over the wire, and
// what they leave in flash.
#include <gtest/gtest.h>

#include <algorithm>

#include "EmulatorTestSupport.h"

using namespace emutest;

namespace {

// Aims a fault at one numbered request. Counting starts at 1, so with a begin and a write sent
// first the victim is request 3. The other fields keep their defaults.
FaultRule At(FaultKind kind, std::uint32_t request, DeviceSelector device = DeviceSelector::Keyboard)
{
    FaultRule rule;
    rule.kind = kind;
    rule.device = device;
    rule.atRequest = request;
    return rule;
}

// Gives each matching request a chance of being hit instead of naming one. An `onlyCode` of -1
// leaves every command eligible.
FaultRule Chance(FaultKind kind, double probability, int onlyCode = -1)
{
    FaultRule rule;
    rule.kind = kind;
    rule.probability = probability;
    rule.onlyCode = onlyCode;
    return rule;
}

// The seed decides every random choice in the run, so equal seeds with equal requests give equal
// faults.
Scenario WithFaults(std::vector<FaultRule> faults, std::uint64_t seed = 1)
{
    Scenario s = FastScenario();
    s.faults = std::move(faults);
    s.seed = seed;
    return s;
}

}  // namespace

TEST(Faults, EachKindHitsItsRequestAndLeavesFlashAsARealDeviceWould)
{
    struct Case {
        const char* name;
        FaultRule rule;
        Report victim;  // request 3, after a begin and a write of 0x0F at address 0
        std::optional<std::pair<std::uint16_t, std::uint16_t>> reply;  // status, code
        // Written by request 2, so 0x0F shows that the victim left it alone. For refuse_erase this
        // is the proof: an erase carried out would have turned it into 0xFF.
        std::uint8_t byte0;
        // 0x12 if the victim's write was carried out, 0xFF if the byte is still erased.
        std::uint8_t byte8;
    };
    // Only drop_reply and the two faults aimed elsewhere let the write through. wrong_code answers
    // the write, code 3, with code 4 and status 0, so the status alone does not show that nothing
    // was written.
    const Case cases[] = {
        {"drop_reply: carried out, reply lost", At(FaultKind::DropReply, 3), Write(8, {0x12}), std::nullopt, 0x0F, 0x12},
        {"bad_status", At(FaultKind::BadStatus, 3), Write(8, {0x12}), std::pair{1, 3}, 0x0F, 0xFF},
        {"wrong_code", At(FaultKind::WrongCode, 3), Write(8, {0x12}), std::pair{0, 4}, 0x0F, 0xFF},
        {"refuse_chunk", At(FaultKind::RefuseChunk, 3), Write(8, {0x12}), std::pair{1, 3}, 0x0F, 0xFF},
        // Armed from request 2 (a write), it waits for the first erase.
        {"refuse_erase", At(FaultKind::RefuseErase, 2), Erase(0), std::pair{1, 4}, 0x0F, 0xFF},
        {"fault on the other device", At(FaultKind::BadStatus, 3, DeviceSelector::Dongle), Write(8, {0x12}),
         std::pair{0, 3}, 0x0F, 0x12},
        {"radio drop does not touch the cable", At(FaultKind::RadioDrop, 3), Write(8, {0x12}), std::pair{0, 3},
         0x0F, 0x12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case starts the request count at 1 again, which the rules depend on.
        EmulatorRig rig(WithFaults({c.rule}));
        const auto h = rig.Open(EmulatedProduct::Keyboard);
        ASSERT_EQ(Status(*rig.Exchange(h, Begin())), 0);
        ASSERT_EQ(Status(*rig.Exchange(h, Write(0, {0x0F}))), 0);

        const auto reply = rig.Exchange(h, c.victim);
        ASSERT_EQ(reply.has_value(), c.reply.has_value());
        if (reply) {
            EXPECT_EQ(Status(*reply), c.reply->first);
            EXPECT_EQ(Code(*reply), c.reply->second);
        }
        // Read straight from the backend, because a lost or false reply says nothing reliable
        // about what reached the flash.
        const auto flash = rig.backend.Flash(EmulatedProduct::Keyboard);
        EXPECT_EQ(flash[0], c.byte0);
        EXPECT_EQ(flash[8], c.byte8);
        EXPECT_TRUE(rig.Exchange(h, DeviceVersionQuery()));  // the next request goes through
    }
}

TEST(Faults, CountCoversConsecutiveRequests)
{
    FaultRule rule = At(FaultKind::DropReply, 2);
    // From request 2 for two requests: numbers 2 and 3 go unanswered, which are entries 1 and 2 of
    // the list below.
    rule.count = 2;
    EmulatorRig rig(WithFaults({rule}));
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    std::vector<bool> answered;
    for (int i = 0; i < 5; ++i) answered.push_back(rig.Exchange(h, DeviceVersionQuery()).has_value());
    EXPECT_EQ(answered, (std::vector<bool>{true, false, false, true, true}));
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).faults, 2u);
}

TEST(Faults, LateReplyStaysQueuedBehindLaterReplies)
{
    Scenario s = WithFaults({At(FaultKind::LateReply, 1)});
    // The order of events rests on these times: the first read gives up after 1000 ms, well before
    // the reply held back for 3000 ms arrives.
    s.timeScale = 0.1;
    s.lateDelayMs = 3000;
    EmulatorRig rig(s);
    const auto h = rig.Open(EmulatedProduct::Keyboard);

    EXPECT_FALSE(rig.Exchange(h, RangeCrc(0, 16), 1000));
    const auto next = rig.Exchange(h, Begin());
    ASSERT_TRUE(next);
    // The begin is answered while the CRC reply is still on its way. Replies carry no request
    // number, so the code is what tells the two apart.
    EXPECT_EQ(Code(*next), 0xC1);
    const auto late = rig.ReadOne(h, 5000);
    ASSERT_TRUE(late);
    EXPECT_EQ(Code(*late), 0xC3);
    // The late reply still holds the true result, the CRC of 16 erased bytes.
    EXPECT_EQ(CrcData(*late), Crc16(Bytes(16, 0xFF).data(), 16));
}

TEST(Faults, UnplugDropsTheDeviceMidRequestAndReplugsItFresh)
{
    // Declared before the rig so that it outlives the backend, whose threads may call the listener
    // until the backend is gone.
    NoticeLog notices;
    EmulatorRig rig(WithFaults({At(FaultKind::Unplug, 2)}));
    notices.Attach(rig.backend);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    rig.BeginOn(h);

    EXPECT_FALSE(rig.Exchange(h, Write(8, {0x12})));
    EXPECT_EQ(rig.backend.Flash(EmulatedProduct::Keyboard)[8], 0xFF);
    // The device comes back on its own after a while, so the test polls for both notices instead
    // of expecting them at once.
    ASSERT_TRUE(notices.WaitForCount(2));
    EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    // The old handle stays dead after the device is back; a new one has to be opened.
    EXPECT_FALSE(rig.Exchange(h, DeviceVersionQuery()));

    const auto fresh = rig.Open(EmulatedProduct::Keyboard);
    // Plugging in again forgets the begun update, so a write is refused until the next begin. The
    // version is still 0x0064, which is 1.00.
    EXPECT_EQ(Status(*rig.Exchange(fresh, Write(8, {0x12}))), 1);  // must begin again
    EXPECT_EQ(rig.backend.Version(EmulatedProduct::Keyboard), 0x0064u);
}

TEST(Faults, RadioDropLosesEitherTheWirelessRequestOrItsReply)
{
    // Counts the seeds where the write arrived and only its reply was lost; in the others the
    // request itself was lost. From the sender's side both look the same.
    int carriedOut = 0;
    const int seeds = 16;
    for (std::uint64_t seed = 1; seed <= seeds; ++seed) {
        // The rule names the keyboard although the traffic goes through the dongle: requests for
        // target 6 count as the keyboard's. The begin is number 1 and the write number 2.
        EmulatorRig rig(WithFaults({At(FaultKind::RadioDrop, 2)}, seed));
        const auto dongle = rig.Open(EmulatedProduct::Dongle);
        rig.BeginOn(dongle, 6);
        EXPECT_FALSE(rig.Exchange(dongle, Write(8, {0x12}, 6)));
        if (rig.backend.Flash(EmulatedProduct::Keyboard)[8] == 0x12) ++carriedOut;
        // Sending the same write again is harmless in either case, since 0x12 & 0x12 is 0x12.
        EXPECT_TRUE(rig.Exchange(dongle, Write(8, {0x12}, 6)));
    }
    // Both outcomes must turn up among the 16 seeds. The seeds are fixed, so the result does not
    // vary between runs.
    EXPECT_GT(carriedOut, 0);
    EXPECT_LT(carriedOut, seeds);
}

TEST(Faults, ProbabilisticFaultsRepeatForOneSeedAndDifferForAnother)
{
    auto pattern = [](std::uint64_t seed) {
        // Each call builds its own rig, so the random sequence starts afresh from the seed.
        EmulatorRig rig(WithFaults({Chance(FaultKind::DropReply, 0.3)}, seed));
        const auto h = rig.Open(EmulatedProduct::Keyboard);
        std::vector<bool> answered;
        for (int i = 0; i < 60; ++i) answered.push_back(rig.Exchange(h, DeviceVersionQuery()).has_value());
        return answered;
    };
    const auto first = pattern(42);
    EXPECT_EQ(pattern(42), first);
    EXPECT_NE(pattern(43), first);
    const auto dropped = std::count(first.begin(), first.end(), false);
    // About 18 drops are expected from 60 requests at 0.3. The wide limits only rule out a
    // probability that is ignored or badly off.
    EXPECT_GT(dropped, 5);
    EXPECT_LT(dropped, 40);
}

TEST(Faults, OnlyCodeLimitsAFaultToOneCommand)
{
    // With probability 1.0 every CRC request loses its reply, so the answers to the other commands
    // can come only from the code filter.
    EmulatorRig rig(WithFaults({Chance(FaultKind::DropReply, 1.0, 0xC3)}));
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    EXPECT_TRUE(rig.Exchange(h, Begin()));
    EXPECT_FALSE(rig.Exchange(h, RangeCrc(0, 16)));
    EXPECT_TRUE(rig.Exchange(h, DeviceVersionQuery()));
}
