#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "emulator/EmulatorBackend.h"
#include "hid/CHid.h"
#include "protocol/Queries.h"

// A reply that comes after the read gave up stays queued for the next read
// and never lands in the buffer of the read that gave up.
TEST(ReadWait, ALateReplyIsLeftForTheNextReadAndTheOldBufferStaysAlone)
{
    Scenario scenario;
    scenario.timeScale = 0.01;  // the 1000 ms wait lasts 10 ms
    // Far enough past the wait that a busy machine cannot let the read
    // that gives up see the reply.
    scenario.lateDelayMs = 10000;
    scenario.faults = {{FaultKind::LateReply, DeviceSelector::Keyboard, 1, 1, 0.0, -1, {}}};
    EmulatorBackend emulator(scenario);
    CHid hid(emulator);
    DeviceHandle keyboard;
    ASSERT_EQ(hid.FindDevice(keyboard, 0x4B3D, 0x7A11), 1);

    const Report request = DeviceVersionRequest();
    EXPECT_EQ(hid.WriteReport(keyboard, request.data(), request.size()), 1);
    Report gaveUp;
    gaveUp.fill(0xEE);
    EXPECT_EQ(hid.ReadReport(keyboard, gaveUp.data(), gaveUp.size()), -1);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the late reply has come by now
    EXPECT_EQ(gaveUp[0], 0xEE);
    EXPECT_EQ(gaveUp[63], 0xEE);

    Report next{};
    EXPECT_EQ(hid.ReadReport(keyboard, next.data(), next.size()), 1);
    EXPECT_EQ(next[0], 2);
    EXPECT_EQ(next[1], 0x22);
    hid.CloseHandle(keyboard);
}
