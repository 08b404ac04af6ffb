// The bus as the host sees it: listing, handles, fan-out of input reports,
// queued late replies and plugging.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "EmulatorTestSupport.h"

using namespace emutest;

// The paths are compared as an ordered list: the three interfaces of the keyboard, those of the
// dongle, then the unrelated devices in the order the scenario names them.
TEST(Bus, ListsThreeInterfacesPerDeviceThenUnrelatedOnes)
{
    Scenario s = FastScenario();
    s.unrelatedDevices = {HidInterfaceInfo{"emu/1234-5678/mi_02", 0x1234, 0x5678, 2},
                          HidInterfaceInfo{"emu/4b3d-1111/mi_02", 0x4B3D, 0x1111, 2}};
    EmulatorRig rig(s);
    std::vector<std::string> paths;
    for (const auto& info : rig.backend.Enumerate()) {
        paths.push_back(info.path);
        if (info.vendorId == 0x4B3D && info.productId == 0x7A11) {
            EXPECT_EQ(info.path, PathOf(EmulatedProduct::Keyboard, info.interfaceNumber));
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string>{
                         "emu/4b3d-7a11/mi_00", "emu/4b3d-7a11/mi_01", "emu/4b3d-7a11/mi_02",
                         "emu/4b3d-7a17/mi_00", "emu/4b3d-7a17/mi_01", "emu/4b3d-7a17/mi_02",
                         "emu/1234-5678/mi_02", "emu/4b3d-1111/mi_02"}));

    // An unrelated device can be opened, but a request to it brings no reply and leaves no entry
    // in the transcript.
    const auto unrelated = rig.backend.Open("emu/4b3d-1111/mi_02");
    ASSERT_NE(unrelated, kNoDevice);
    EXPECT_FALSE(rig.Exchange(unrelated, DeviceVersionQuery()));
    EXPECT_EQ(rig.backend.Open("emu/4b3d-7a11/MI_02"), kNoDevice);
    EXPECT_TRUE(rig.backend.Transcript().empty());
}

// A reply is copied to each handle open on the interface, so one reader does not take it away from
// another.
TEST(Bus, EveryHandleOnTheInterfaceGetsEveryReply)
{
    EmulatorRig rig;
    const auto first = rig.Open(EmulatedProduct::Keyboard);
    const auto second = rig.Open(EmulatedProduct::Keyboard);
    const auto control = rig.Open(EmulatedProduct::Keyboard, 0);
    const auto dongle = rig.Open(EmulatedProduct::Dongle);

    const Report query = DeviceVersionQuery();
    ASSERT_EQ(rig.backend.Write(first, query.data(), query.size(), 10), 1);
    const auto a = rig.ReadOne(first);
    const auto b = rig.ReadOne(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_FALSE(rig.ReadOne(control, 0));
    EXPECT_FALSE(rig.ReadOne(dongle, 0));

    // Interfaces 0 and 1 swallow whatever is written to them.
    EXPECT_EQ(rig.backend.Write(control, query.data(), query.size(), 10), 1);
    // These reads wait the default 1000 emulated ms, so a late reply to the swallowed write would
    // still be caught.
    EXPECT_FALSE(rig.ReadOne(first));
    EXPECT_FALSE(rig.ReadOne(control));
    EXPECT_EQ(rig.backend.Transcript().size(), 2u);
}

// A write that returns -1 for want of time is not taken back: the request still goes out and its
// reply waits on the handle, so -1 does not prove that the device got nothing.
TEST(Bus, SlowWriteStillReachesTheDeviceAndTheReplyWaitsForALaterRead)
{
    Scenario s;
    s.timeScale = 0.1;
    s.latencyUsPerReport = 1'000'000;  // frames of 1 s: the next one is past a write wait of 0
    EmulatorRig rig(s);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 0), -1);

    Report buffer;
    // The fill makes a write into the buffer visible: after both failed reads all bytes must still
    // be 0xAA.
    buffer.fill(0xAA);
    EXPECT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), 0), -1);
    EXPECT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), 100), -1);
    EXPECT_EQ(buffer, [] { Report r; r.fill(0xAA); return r; }());
    ASSERT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), 5000), 1);
    EXPECT_EQ(buffer[1], 0x22);
}

// Each handle is closed before the next is opened, so a number that was given out again would fail
// the insert.
TEST(Bus, HandlesArePositiveUniqueAndDeadOnceClosed)
{
    EmulatorRig rig;
    std::set<DeviceHandle> seen;
    for (int i = 0; i < 4; ++i) {
        const auto h = rig.Open(EmulatedProduct::Dongle);
        EXPECT_GT(h, 0);
        EXPECT_TRUE(seen.insert(h).second);
        rig.backend.Close(h);
    }
    rig.backend.Close(kNoDevice);
    rig.backend.Close(12345);
    const Report query = DeviceVersionQuery();
    const auto closed = *seen.begin();
    EXPECT_EQ(rig.backend.Write(closed, query.data(), query.size(), 10), -1);
    EXPECT_FALSE(rig.ReadOne(closed, 0));
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Dongle).requests, 0u);
}

TEST(Bus, UnpluggingKillsHandlesAndPluggingBringsTheDeviceBack)
{
    // Declared before the rig so that it is destroyed after it: the listener keeps a pointer to
    // this log and runs on the backend's threads.
    NoticeLog notices;
    EmulatorRig rig;
    notices.Attach(rig.backend);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    rig.backend.SetOnCable(EmulatedProduct::Keyboard, false);
    rig.backend.SetOnCable(EmulatedProduct::Keyboard, false);  // no second notice
    EXPECT_FALSE(rig.backend.Present(EmulatedProduct::Keyboard));
    EXPECT_FALSE(rig.Exchange(h, DeviceVersionQuery()));
    EXPECT_EQ(rig.Open(EmulatedProduct::Keyboard), kNoDevice);
    EXPECT_TRUE(rig.backend.Linked());  // the radio does not need the cable

    rig.backend.SetOnCable(EmulatedProduct::Keyboard, true);
    // Read without WaitForCount, so both notices have to be in the log by the time SetOnCable
    // returns. Two entries for three calls show that the repeated removal was silent.
    EXPECT_EQ(notices.Codes(), (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    // The old handle stays dead after the device is back; only a new Open reaches it.
    EXPECT_FALSE(rig.Exchange(h, DeviceVersionQuery()));
    EXPECT_TRUE(rig.Exchange(rig.Open(EmulatedProduct::Keyboard), DeviceVersionQuery()));

    rig.backend.SetOnCable(EmulatedProduct::Dongle, false);
    EXPECT_FALSE(rig.backend.Linked());
}

// Both threads end at the same keyboard, one over the cable with target 5, the other through the
// dongle with target 6, while the main thread keeps opening and closing dongle handles.
TEST(Bus, ThreadsExchangeAtTheSameTimeWithoutLosingReplies)
{
    EmulatorRig rig;
    auto exchanges = [&](EmulatedProduct product, std::uint8_t target, int& answered) {
        const auto h = rig.Open(product);
        for (int i = 0; i < 200; ++i) {
            const auto reply = rig.Exchange(h, RangeCrc(0, 64, target));
            // The echoed target shows that the reply belongs to this thread's route and not to the
            // other's.
            if (reply && Code(*reply) == 0xC3 && (*reply)[1] == target) ++answered;
        }
        rig.backend.Close(h);
    };
    // Plain ints suffice: each is changed by one thread and read only after that thread is joined.
    int keyboardAnswers = 0;
    int wirelessAnswers = 0;
    std::thread keyboard(exchanges, EmulatedProduct::Keyboard, std::uint8_t{5}, std::ref(keyboardAnswers));
    std::thread wireless(exchanges, EmulatedProduct::Dongle, std::uint8_t{6}, std::ref(wirelessAnswers));
    for (int i = 0; i < 200; ++i) rig.backend.Close(rig.Open(EmulatedProduct::Dongle));
    keyboard.join();
    wireless.join();
    EXPECT_EQ(keyboardAnswers, 200);
    EXPECT_EQ(wirelessAnswers, 200);
    // 200 by cable and 200 by radio: requests through the dongle count for the keyboard.
    EXPECT_EQ(rig.backend.Stats(EmulatedProduct::Keyboard).requests, 400u);
}

// Why a call failed is kept per handle until its next call or its close;
// the answers themselves stay 1 and -1.
TEST(Bus, EachHandleKeepsWhyItsLastCallFailed)
{
    using Kind = HidFailure::Kind;
    EmulatorRig rig;
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    // Makes no call of its own, so its error must stay None through all that happens to h.
    const auto other = rig.Open(EmulatedProduct::Keyboard);
    Report buffer{};
    EXPECT_EQ(rig.backend.LastError(h).kind, Kind::None);

    EXPECT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), 0), -1);
    EXPECT_EQ(rig.backend.LastError(h).kind, Kind::TimedOut);
    EXPECT_EQ(rig.backend.LastError(h).reason, "no report came within 0 ms");
    EXPECT_TRUE(rig.Exchange(h, DeviceVersionQuery()));
    EXPECT_EQ(rig.backend.LastError(h).kind, Kind::None);  // a success clears it

    rig.backend.SetOnCable(EmulatedProduct::Keyboard, false);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(rig.backend.LastError(h).kind, Kind::Gone);  // not a refusal
    EXPECT_EQ(FailureText("write", rig.backend.LastError(h)), "write failed: the device was removed");
    EXPECT_EQ(rig.backend.Read(h, buffer.data(), buffer.size(), 1000), -1);
    EXPECT_EQ(FailureText("read", rig.backend.LastError(h)), "read failed: the device was removed");
    EXPECT_EQ(rig.backend.LastError(other).kind, Kind::None);  // its own calls only

    // Closing drops the stored reason, yet a later call on the same number stores a new one, so
    // LastError also answers for a handle that is not open.
    rig.backend.Close(h);
    EXPECT_EQ(rig.backend.LastError(h).kind, Kind::None);
    EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 10), -1);
    EXPECT_EQ(FailureText("write", rig.backend.LastError(h)), "write failed: the handle is not open");
}

// The same slow frames as in the late reply test, here for the reason: a write that runs out of
// time is told as timed out, not as failed, with the wait it was given.
TEST(Bus, AWriteSlowerThanItsWaitTimesOut)
{
    Scenario s;
    s.timeScale = 0.1;
    s.latencyUsPerReport = 1'000'000;
    EmulatorRig rig(s);
    const auto h = rig.Open(EmulatedProduct::Keyboard);
    const Report query = DeviceVersionQuery();
    EXPECT_EQ(rig.backend.Write(h, query.data(), query.size(), 0), -1);
    EXPECT_EQ(FailureText("write", rig.backend.LastError(h)), "write timed out: the write did not end within 0 ms");
}
