// Restart: the reply goes out, the device leaves the bus (or the radio) and
// returns after the restart delay with the version that finish stored.
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "bytes/LittleEndian.h"

using namespace emutest;

namespace {

// Follows a restart from its reply to the device's return, over the cable and over the radio. The
// reply arrives before the device goes, so each test first waits for a notice, a link change or a
// restart count and only then looks at the state. A very long delay holds the device in its
// absence for inspection, and a delay of 1500 ms lets it come back within the test. A cable device
// announces both steps by notices, whereas a keyboard known only by radio changes nothing but the
// link and its counters.
constexpr std::uint32_t NeverBackMs = 10'000'000;  // 10 real seconds at the test scale

Scenario WithRestartDelay(std::uint32_t delayMs)
{
    Scenario s = FastScenario();
    s.restartDelayMs = delayMs;
    return s;
}

// Looks in the listing itself, so a test can check that it agrees with what Present says.
bool Lists(EmulatorBackend& backend, const std::string& path)
{
    for (const auto& info : backend.Enumerate())
        if (info.path == path) return true;
    return false;
}

}  // namespace

TEST(Restart, ReplyComesFirstThenDeviceLeavesAndItsHandlesDie)
{
    NoticeLog notices;
    EmulatorRig rig(WithRestartDelay(NeverBackMs));
    notices.Attach(rig.backend);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    // A second handle on another interface: the restart takes away the whole device, not just the
    // interface that got the command.
    const auto other = rig.Open(EmulatedProduct::Keyboard, 0);

    const auto reply = rig.Exchange(h, Restart());
    ASSERT_TRUE(reply);
    EXPECT_EQ(Status(*reply), 0);
    EXPECT_EQ(Code(*reply), 7);
    // The removal comes some time after the reply, so without this wait the checks below could
    // still find the device in place.
    ASSERT_TRUE(notices.WaitForCount(1));
    EXPECT_EQ(notices.Codes(), std::vector<std::uint32_t>{kDeviceRemoveComplete});

    EXPECT_FALSE(rig.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(Lists(rig.backend, PathOf(EmulatedProduct::Keyboard)));
    EXPECT_TRUE(Lists(rig.backend, PathOf(EmulatedProduct::Dongle)));
    EXPECT_EQ(rig.Open(EmulatedProduct::Keyboard), kNoDevice);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(rig.backend.Write(other, query.data(), query.size(), 10), -1);
    Report buffer;
    buffer.fill(0xAA);
    // A negative wait has no limit, so this call would hang if a dead handle were treated as one
    // that is merely quiet.
    EXPECT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), -1), -1);  // fails at once, even unbounded
    EXPECT_EQ(buffer[0], 0xAA);
}

TEST(Restart, DeviceReturnsWithTheVersionItCameBackWith)
{
    struct Case {
        const char* name;
        bool finish;
        std::optional<std::uint32_t> override;
        std::uint32_t expected;
    };
    // 0x00020069 is 1.05 beta 2: 0x69 is 105 and the upper half is 2. In the last case finish
    // stores that value too, but the scenario's override of 0x0063 wins.
    const Case cases[] = {
        {"finish stored a version", true, std::nullopt, 0x00020069},
        {"no finish keeps the old version", false, std::nullopt, 0x0064},
        {"a device that comes back with another version", true, 0x0063, 0x0063},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so the counts and codes below start from nothing.
        NoticeLog notices;
        Scenario s = WithRestartDelay(1500);
        s.keyboard.versionAfterRestart = c.override;
        EmulatorRig rig(s);
        notices.Attach(rig.backend);
        const auto h = rig.Open(EmulatedProduct::Keyboard);
        rig.BeginOn(h);
        if (c.finish) {
            ASSERT_EQ(Status(*rig.Exchange(h, Finish(8192, 0x00020069))), 0);
        }
        rig.Exchange(h, Restart());

        // Two notices mean that the device has gone and come back. After just one it would still
        // be away and Open would fail.
        ASSERT_TRUE(notices.WaitForCount(2));
        EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
        EXPECT_EQ(rig.backend.Version(EmulatedProduct::Keyboard), c.expected);
        const Report query = DeviceVersionQuery();
        EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 10), -1);  // old handle stays dead

        const auto fresh = rig.Open(EmulatedProduct::Keyboard);
        ASSERT_NE(fresh, kNoDevice);
        EXPECT_EQ(GetU32(&(*rig.Exchange(fresh, query))[2]), c.expected);
        // The update has to be begun again after a start.
        EXPECT_EQ(Status(*rig.Exchange(fresh, Erase(0))), 1);
    }
}

TEST(Restart, WirelessRestartUnlinksTheKeyboardWhileTheDongleStays)
{
    NoticeLog notices;
    Scenario s = WithRestartDelay(NeverBackMs);
    s.keyboard.onCable = false;
    EmulatorRig rig(s);
    notices.Attach(rig.backend);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);

    ASSERT_EQ(Code(*rig.Exchange(dongle, Restart(6))), 7);
    // No notice marks the loss of a radio link, so the test has to poll for it.
    ASSERT_TRUE(WaitFor([&] { return !rig.backend.Linked(); }));
    EXPECT_EQ((*rig.Exchange(dongle, KeyboardQuery(11)))[10], 0);
    // The keyboard still has a version, but the dongle reports 0 while it can't reach it.
    EXPECT_EQ(GetU32(&(*rig.Exchange(dongle, KeyboardQuery(10)))[11]), 0u);
    EXPECT_FALSE(rig.Exchange(dongle, Begin(6)));
    EXPECT_TRUE(rig.backend.Present(EmulatedProduct::Dongle));
    EXPECT_TRUE(rig.Exchange(dongle, DeviceVersionQuery()));  // the dongle's handle lives on
    // Notices are about the USB bus. The keyboard was not on it and the dongle has not left it.
    EXPECT_TRUE(notices.Codes().empty());
}

TEST(Restart, WirelessRestartRelinksWithTheFinishedVersion)
{
    Scenario s = WithRestartDelay(1500);
    s.keyboard.onCable = false;
    EmulatorRig rig(s);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    rig.BeginOn(dongle, 6);
    // Finish has to come before the restart, since it stores the version that the keyboard starts
    // with: 0x69, or 1.05.
    rig.Exchange(dongle, Finish(4096, 0x0069, 6));
    rig.Exchange(dongle, Restart(6));

    // Waits for the restart count and not for the link: right after the reply the link can still
    // be up, so a wait for it could end before the keyboard has even gone.
    ASSERT_TRUE(WaitFor([&] { return rig.backend.Stats(EmulatedProduct::Keyboard).restarts == 1; }));
    EXPECT_EQ((*rig.Exchange(dongle, KeyboardQuery(11)))[10], 1);
    EXPECT_EQ(GetU32(&(*rig.Exchange(dongle, KeyboardQuery(10)))[11]), 0x0069u);
    // The new version belongs to the keyboard alone. The dongle that relayed the finish keeps its
    // own.
    EXPECT_EQ(rig.backend.Version(EmulatedProduct::Dongle), 0x0064u);
}

// One keyboard is reachable by two routes here. A restart ordered over the cable must end both, or
// the dongle would go on reporting a keyboard that isn't running.
TEST(Restart, KeyboardOnCableAndLinkedLeavesBoth)
{
    NoticeLog notices;
    EmulatorRig rig(WithRestartDelay(NeverBackMs));
    notices.Attach(rig.backend);
    const auto keyboard = rig.Open(EmulatedProduct::Keyboard);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);

    rig.Exchange(keyboard, Restart());
    ASSERT_TRUE(notices.WaitForCount(1));
    EXPECT_FALSE(rig.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(rig.backend.Linked());
    EXPECT_EQ((*rig.Exchange(dongle, KeyboardQuery(11)))[10], 0);
}

TEST(Restart, DongleRestartLeavesTheKeyboardRunning)
{
    NoticeLog notices;
    EmulatorRig rig(WithRestartDelay(1500));
    notices.Attach(rig.backend);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);
    rig.Exchange(dongle, Restart());

    ASSERT_TRUE(notices.WaitForCount(2));
    // Both notices are the dongle's. A keyboard restarting along with it would have added its own.
    EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    EXPECT_TRUE(rig.backend.Present(EmulatedProduct::Keyboard));
    // Read only after the arrival, since the link can't stand while the dongle is off the bus. It
    // comes back without any call from the test.
    EXPECT_TRUE(rig.backend.Linked());
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Dongle).restarts, 1u);
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).restarts, 0u);
}
