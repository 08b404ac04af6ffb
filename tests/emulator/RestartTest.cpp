// Restart: the reply goes out, the device leaves the bus (or the radio) and
// returns after the restart delay with the version that finish stored.
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "bytes/LittleEndian.h"

using namespace emutest;

namespace {

constexpr std::uint32_t NeverBackMs = 10'000'000;  // 10 real seconds at the test scale

Scenario WithRestartDelay(std::uint32_t delayMs)
{
    Scenario s = FastScenario();
    s.restartDelayMs = delayMs;
    return s;
}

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
    Bench bench(WithRestartDelay(NeverBackMs));
    notices.Attach(bench.backend);
    const auto h = bench.Open(EmulatedProduct::Keyboard);
    const auto other = bench.Open(EmulatedProduct::Keyboard, 0);

    const auto reply = bench.Exchange(h, Restart());
    ASSERT_TRUE(reply);
    EXPECT_EQ(Status(*reply), 0);
    EXPECT_EQ(Code(*reply), 7);
    ASSERT_TRUE(notices.WaitForCount(1));
    EXPECT_EQ(notices.Codes(), std::vector<std::uint32_t>{kDeviceRemoveComplete});

    EXPECT_FALSE(bench.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(Lists(bench.backend, PathOf(EmulatedProduct::Keyboard)));
    EXPECT_TRUE(Lists(bench.backend, PathOf(EmulatedProduct::Dongle)));
    EXPECT_EQ(bench.Open(EmulatedProduct::Keyboard), kNoDevice);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(bench.backend.Write(other, query.data(), query.size(), 10), -1);
    Report buffer;
    buffer.fill(0xAA);
    EXPECT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), -1), -1);  // fails at once, even unbounded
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
    const Case cases[] = {
        {"finish stored a version", true, std::nullopt, 0x00020069},
        {"no finish keeps the old version", false, std::nullopt, 0x0064},
        {"a device that comes back with another version", true, 0x0063, 0x0063},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeLog notices;
        Scenario s = WithRestartDelay(1500);
        s.keyboard.versionAfterRestart = c.override;
        Bench bench(s);
        notices.Attach(bench.backend);
        const auto h = bench.Open(EmulatedProduct::Keyboard);
        bench.BeginOn(h);
        if (c.finish) {
            ASSERT_EQ(Status(*bench.Exchange(h, Finish(8192, 0x00020069))), 0);
        }
        bench.Exchange(h, Restart());

        ASSERT_TRUE(notices.WaitForCount(2));
        EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
        EXPECT_EQ(bench.backend.Version(EmulatedProduct::Keyboard), c.expected);
        const Report query = DeviceVersionQuery();
        EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 10), -1);  // old handle stays dead

        const auto fresh = bench.Open(EmulatedProduct::Keyboard);
        ASSERT_NE(fresh, kNoDevice);
        EXPECT_EQ(GetU32(&(*bench.Exchange(fresh, query))[2]), c.expected);
        // The update has to be begun again after a start.
        EXPECT_EQ(Status(*bench.Exchange(fresh, Erase(0))), 1);
    }
}

TEST(Restart, WirelessRestartUnlinksTheKeyboardWhileTheDongleStays)
{
    NoticeLog notices;
    Scenario s = WithRestartDelay(NeverBackMs);
    s.keyboard.onCable = false;
    Bench bench(s);
    notices.Attach(bench.backend);
    const auto dongle = bench.Open(EmulatedProduct::Dongle);

    ASSERT_EQ(Code(*bench.Exchange(dongle, Restart(6))), 7);
    ASSERT_TRUE(WaitFor([&] { return !bench.backend.Linked(); }));
    EXPECT_EQ((*bench.Exchange(dongle, KeyboardQuery(11)))[10], 0);
    EXPECT_EQ(GetU32(&(*bench.Exchange(dongle, KeyboardQuery(10)))[11]), 0u);
    EXPECT_FALSE(bench.Exchange(dongle, Begin(6)));
    EXPECT_TRUE(bench.backend.Present(EmulatedProduct::Dongle));
    EXPECT_TRUE(bench.Exchange(dongle, DeviceVersionQuery()));  // the dongle's handle lives on
    EXPECT_TRUE(notices.Codes().empty());
}

TEST(Restart, WirelessRestartRelinksWithTheFinishedVersion)
{
    Scenario s = WithRestartDelay(1500);
    s.keyboard.onCable = false;
    Bench bench(s);
    const auto dongle = bench.Open(EmulatedProduct::Dongle);
    bench.BeginOn(dongle, 6);
    bench.Exchange(dongle, Finish(4096, 0x0069, 6));
    bench.Exchange(dongle, Restart(6));

    ASSERT_TRUE(WaitFor([&] { return bench.backend.Stats(EmulatedProduct::Keyboard).restarts == 1; }));
    EXPECT_EQ((*bench.Exchange(dongle, KeyboardQuery(11)))[10], 1);
    EXPECT_EQ(GetU32(&(*bench.Exchange(dongle, KeyboardQuery(10)))[11]), 0x0069u);
    EXPECT_EQ(bench.backend.Version(EmulatedProduct::Dongle), 0x0064u);
}

TEST(Restart, KeyboardOnCableAndLinkedLeavesBoth)
{
    NoticeLog notices;
    Bench bench(WithRestartDelay(NeverBackMs));
    notices.Attach(bench.backend);
    const auto keyboard = bench.Open(EmulatedProduct::Keyboard);
    const auto dongle = bench.Open(EmulatedProduct::Dongle);

    bench.Exchange(keyboard, Restart());
    ASSERT_TRUE(notices.WaitForCount(1));
    EXPECT_FALSE(bench.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(bench.backend.Linked());
    EXPECT_EQ((*bench.Exchange(dongle, KeyboardQuery(11)))[10], 0);
}

TEST(Restart, DongleRestartLeavesTheKeyboardRunning)
{
    NoticeLog notices;
    Bench bench(WithRestartDelay(1500));
    notices.Attach(bench.backend);
    const auto dongle = bench.Open(EmulatedProduct::Dongle);
    bench.Exchange(dongle, Restart());

    ASSERT_TRUE(notices.WaitForCount(2));
    EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    EXPECT_TRUE(bench.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_TRUE(bench.backend.Linked());
    EXPECT_EQ(bench.backend.Stats(EmulatedProduct::Dongle).restarts, 1u);
    EXPECT_EQ(bench.backend.Stats(EmulatedProduct::Keyboard).restarts, 0u);
}
