// The bus as the host sees it: listing, handles, fan-out of input reports,
// queued late replies and plugging.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "EmulatorTestSupport.h"

using namespace emutest;

TEST(Bus, ListsThreeInterfacesPerDeviceThenUnrelatedOnes)
{
    Scenario s = FastScenario();
    s.unrelatedDevices = {HidInterfaceInfo{"emu/1234-5678/mi_02", 0x1234, 0x5678, 2},
                          HidInterfaceInfo{"emu/4b3d-1111/mi_02", 0x4B3D, 0x1111, 2}};
    Bench bench(s);
    std::vector<std::string> paths;
    for (const auto& info : bench.backend.Enumerate()) {
        paths.push_back(info.path);
        if (info.vendorId == 0x4B3D && info.productId == 0x7A11) {
            EXPECT_EQ(info.path, PathOf(EmulatedProduct::Keyboard, info.interfaceNumber));
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "emu/4b3d-7a11/mi_00", "emu/4b3d-7a11/mi_01", "emu/4b3d-7a11/mi_02",
                         "emu/4b3d-7a17/mi_00", "emu/4b3d-7a17/mi_01", "emu/4b3d-7a17/mi_02",
                         "emu/1234-5678/mi_02", "emu/4b3d-1111/mi_02"}));

    const auto unrelated = bench.backend.Open("emu/4b3d-1111/mi_02");
    ASSERT_NE(unrelated, kNoDevice);
    EXPECT_FALSE(bench.Exchange(unrelated, DeviceVersionQuery()));
    EXPECT_EQ(bench.backend.Open("emu/4b3d-7a11/MI_02"), kNoDevice);
    EXPECT_TRUE(bench.backend.Transcript().empty());
}

TEST(Bus, EveryHandleOnTheInterfaceGetsEveryReply)
{
    Bench bench;
    const auto first = bench.Open(EmulatedProduct::Keyboard);
    const auto second = bench.Open(EmulatedProduct::Keyboard);
    const auto control = bench.Open(EmulatedProduct::Keyboard, 0);
    const auto dongle = bench.Open(EmulatedProduct::Dongle);

    const Report query = DeviceVersionQuery();
    ASSERT_EQ(bench.backend.Write(first, query.data(), query.size(), 10), 1);
    const auto a = bench.ReadOne(first);
    const auto b = bench.ReadOne(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(bench.ReadOne(control, 0));
    EXPECT_FALSE(bench.ReadOne(dongle, 0));

    // Interfaces 0 and 1 swallow whatever is written to them.
    EXPECT_EQ(bench.backend.Write(control, query.data(), query.size(), 10), 1);
    EXPECT_FALSE(bench.ReadOne(first));
    EXPECT_FALSE(bench.ReadOne(control));
    EXPECT_EQ(bench.backend.Transcript().size(), 2u);
}

TEST(Bus, SlowWriteStillReachesTheDeviceAndTheReplyWaitsForALaterRead)
{
    Scenario s;
    s.timeScale = 0.1;
    s.latencyUsPerReport = 1'000'000;  // frames of 1 s: the next one is past a write wait of 0
    Bench bench(s);
    const auto h = bench.Open(EmulatedProduct::Keyboard);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 0), -1);

    Report buffer;
    buffer.fill(0xAA);
    EXPECT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), 0), -1);
    EXPECT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), 100), -1);
    EXPECT_EQ(buffer, [] { Report r; r.fill(0xAA); return r; }());
    ASSERT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), 5000), 1);
    EXPECT_EQ(buffer[1], 0x22);
}

TEST(Bus, HandlesArePositiveUniqueAndDeadOnceClosed)
{
    Bench bench;
    std::set<DeviceHandle> seen;
    for (int i = 0; i < 4; ++i) {
        const auto h = bench.Open(EmulatedProduct::Dongle);
        EXPECT_GT(h, 0);
        EXPECT_TRUE(seen.insert(h).second);
        bench.backend.Close(h);
    }
    bench.backend.Close(kNoDevice);
    bench.backend.Close(12345);
    const Report query = DeviceVersionQuery();
    const auto closed = *seen.begin();
    EXPECT_EQ(bench.backend.Write(closed, query.data(), query.size(), 10), -1);
    EXPECT_FALSE(bench.ReadOne(closed, 0));
    EXPECT_EQ(bench.backend.Stats(EmulatedProduct::Dongle).requests, 0u);
}

TEST(Bus, UnpluggingKillsHandlesAndPluggingBringsTheDeviceBack)
{
    NoticeLog notices;
    Bench bench;
    notices.Attach(bench.backend);
    const auto h = bench.Open(EmulatedProduct::Keyboard);
    bench.backend.SetOnCable(EmulatedProduct::Keyboard, false);
    bench.backend.SetOnCable(EmulatedProduct::Keyboard, false);  // no second notice
    EXPECT_FALSE(bench.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(bench.Exchange(h, DeviceVersionQuery()));
    EXPECT_EQ(bench.Open(EmulatedProduct::Keyboard), kNoDevice);
    EXPECT_TRUE(bench.backend.Linked());  // the radio does not need the cable

    bench.backend.SetOnCable(EmulatedProduct::Keyboard, true);
    EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    EXPECT_FALSE(bench.Exchange(h, DeviceVersionQuery()));
    EXPECT_TRUE(bench.Exchange(bench.Open(EmulatedProduct::Keyboard), DeviceVersionQuery()));

    bench.backend.SetOnCable(EmulatedProduct::Dongle, false);
    EXPECT_FALSE(bench.backend.Linked());
}

TEST(Bus, ThreadsExchangeAtTheSameTimeWithoutLosingReplies)
{
    Bench bench;
    auto exchanges = [&](EmulatedProduct product, std::uint8_t target, int& answered) {
        const auto h = bench.Open(product);
        for (int i = 0; i < 200; ++i) {
            const auto reply = bench.Exchange(h, RangeCrc(0, 64, target));
            if (reply && Code(*reply) == 0xC3 && (*reply)[1] == target) ++answered;
        }
        bench.backend.Close(h);
    };
    int keyboardAnswers = 0;
    int wirelessAnswers = 0;
    std::thread keyboard(exchanges, EmulatedProduct::Keyboard, std::uint8_t{5}, std::ref(keyboardAnswers));
    std::thread wireless(exchanges, EmulatedProduct::Dongle, std::uint8_t{6}, std::ref(wirelessAnswers));
    for (int i = 0; i < 200; ++i) bench.backend.Close(bench.Open(EmulatedProduct::Dongle));
    keyboard.join();
    wireless.join();
    EXPECT_EQ(keyboardAnswers, 200);
    EXPECT_EQ(wirelessAnswers, 200);
    EXPECT_EQ(bench.backend.Stats(EmulatedProduct::Keyboard).requests, 400u);
}

// Why a call failed is kept per handle until its next call or its close;
// the answers themselves stay 1 and -1.
TEST(Bus, EachHandleKeepsWhyItsLastCallFailed)
{
    using Kind = HidFailure::Kind;
    Bench bench;
    const auto h = bench.Open(EmulatedProduct::Keyboard);
    const auto other = bench.Open(EmulatedProduct::Keyboard);
    Report buffer{};
    EXPECT_EQ(bench.backend.LastError(h).kind, Kind::None);

    EXPECT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), 0), -1);
    EXPECT_EQ(bench.backend.LastError(h).kind, Kind::TimedOut);
    EXPECT_EQ(bench.backend.LastError(h).reason, "no report came within 0 ms");
    EXPECT_TRUE(bench.Exchange(h, DeviceVersionQuery()));
    EXPECT_EQ(bench.backend.LastError(h).kind, Kind::None);  // a success clears it

    bench.backend.SetOnCable(EmulatedProduct::Keyboard, false);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(bench.backend.LastError(h).kind, Kind::Failed);
    EXPECT_EQ(FailureText("write", bench.backend.LastError(h)), "write failed: the device was removed");
    EXPECT_EQ(bench.backend.Read(h, buffer.data(), buffer.size(), 1000), -1);
    EXPECT_EQ(FailureText("read", bench.backend.LastError(h)), "read failed: the device was removed");
    EXPECT_EQ(bench.backend.LastError(other).kind, Kind::None);  // its own calls only

    bench.backend.Close(h);
    EXPECT_EQ(bench.backend.LastError(h).kind, Kind::None);
    EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(FailureText("write", bench.backend.LastError(h)), "write failed: the handle is not open");
}

TEST(Bus, AWriteSlowerThanItsWaitTimesOut)
{
    Scenario s;
    s.timeScale = 0.1;
    s.latencyUsPerReport = 1'000'000;
    Bench bench(s);
    const auto h = bench.Open(EmulatedProduct::Keyboard);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(bench.backend.Write(h, query.data(), query.size(), 0), -1);
    EXPECT_EQ(FailureText("write", bench.backend.LastError(h)), "write timed out: the write did not end within 0 ms");
}
