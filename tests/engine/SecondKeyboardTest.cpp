// Two keyboards on the bus: the update of the second one follows that one
// through its restart and a pulled cable, never the first of its product.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/MultiLinkEmulator.h"
#include "engine/UpdateProcedure.h"
#include "hid/CHid.h"
#include "image/FirmwareFormat.h"
#include "protocol/Products.h"
#include "tests/engine/RecordingSurface.h"
#include "tests/support/MemoryImage.h"
#include "tests/support/PatternImage.h"

namespace {

constexpr double Scale = 0.01;
constexpr std::size_t FourBlocks = 4 * 4096;

// Keyboard 1-1 runs 1.00 and stays so; keyboard 1-3 (serial `serial`) is
// the one updated. `secondFaults` hit the second link only.
Scenario TwoKeyboards(const std::string& serial, std::vector<FaultRule> secondFaults = {})
{
    Scenario scenario;
    scenario.timeScale = Scale;
    scenario.dongle.onCable = false;
    Scenario second = scenario;
    second.keyboard.serial = serial;
    second.faults = std::move(secondFaults);
    scenario.links.push_back(second);
    return scenario;
}

HidInterfaceInfo KeyboardAt(CHid& hid, const std::string& port)
{
    for (const HidInterfaceInfo& info : hid.ListDevices(VendorId, KeyboardPid))
        if (info.port == port) return info;
    ADD_FAILURE() << "no keyboard at " << port;
    return {};
}

UpdateResult UpdateSecond(MultiLinkEmulator& bus, RecordingSurface& surface, const std::vector<std::uint8_t>& image)
{
    CHid hid(bus);
    MemoryImage source(image);
    UpdateJob job;
    EXPECT_EQ(hid.OpenListed(job.device, KeyboardAt(hid, "1-3")), 1);
    job.header.bytes = FirmwareHeaderBytes(105, 0, static_cast<std::uint32_t>(image.size()), KeyboardPid);
    job.image = &source;
    job.chunkRetryLimit = 20;
    UpdateProcedure procedure(hid, surface);
    return procedure.Run(job);
}

}  // namespace

// Before the wait after the restart asked for the device on its own port, it
// found the keyboard at 1-1 first and reported "Update failed: the device
// reports version 64, the file has 69".
TEST(SecondKeyboard, AfterItsRestartItIsTheOneAsked)
{
    for (const char* serial : {"", "KB-2"}) {
        MultiLinkEmulator bus(TwoKeyboards(serial));
        RecordingSurface surface(Scale);
        const auto image = PatternImage(FourBlocks, 3);

        const UpdateResult result = UpdateSecond(bus, surface, image);

        EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded) << "serial '" << serial << "'";
        EXPECT_EQ(result.reportedVersion, 105u);
        EXPECT_EQ(bus.Link(1).Version(EmulatedProduct::Keyboard), 105u);
        const auto flash = bus.Link(1).Flash(EmulatedProduct::Keyboard);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
        // The first keyboard saw not one request.
        EXPECT_EQ(bus.Link(0).Version(EmulatedProduct::Keyboard), 100u);
        EXPECT_EQ(bus.Link(0).Stats(EmulatedProduct::Keyboard).requests, 0u);
    }
}

// Pulled in the middle of the writing, it is waited for on its own port: the
// other keyboard, listed all the while, is not taken for it.
TEST(SecondKeyboard, PulledAndPluggedInAgainItIsTheOneWrittenOn)
{
    FaultRule pull;
    pull.kind = FaultKind::Unplug;
    pull.device = DeviceSelector::Keyboard;
    pull.atRequest = 12;
    pull.backAfterMs = 2000;
    MultiLinkEmulator bus(TwoKeyboards("KB-2", {pull}));
    RecordingSurface surface(Scale);
    const auto image = PatternImage(FourBlocks, 5);

    const UpdateResult result = UpdateSecond(bus, surface, image);

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(bus.Link(1).Version(EmulatedProduct::Keyboard), 105u);
    EXPECT_EQ(bus.Link(0).Stats(EmulatedProduct::Keyboard).requests, 0u);
    EXPECT_EQ(bus.Link(0).Version(EmulatedProduct::Keyboard), 100u);
}

// Each link keeps its own paths, ports and handles: a handle of one reaches
// only its own device, and notices of every link reach the one listener.
TEST(SecondKeyboard, EachLinkIsADeviceOfItsOwn)
{
    MultiLinkEmulator bus(TwoKeyboards("KB-2"));
    CHid hid(bus);
    const auto keyboards = hid.ListDevices(VendorId, KeyboardPid);
    ASSERT_EQ(keyboards.size(), 2u);
    EXPECT_EQ(keyboards[0].path, "emu/4b3d-7a11/mi_02");
    EXPECT_EQ(keyboards[0].port, "1-1");
    EXPECT_EQ(keyboards[0].serial, "");
    EXPECT_EQ(keyboards[1].path, "emu/link2/4b3d-7a11/mi_02");
    EXPECT_EQ(keyboards[1].port, "1-3");
    EXPECT_EQ(keyboards[1].serial, "KB-2");
    DeviceHandle second;
    ASSERT_EQ(hid.OpenListed(second, keyboards[1]), 1);
    EXPECT_EQ(hid.PortOf(second), "1-3");
    EXPECT_EQ(hid.SerialOf(second), "KB-2");
    std::vector<std::uint32_t> notices;
    bus.SetDeviceChangeListener([&notices](std::uint32_t code) { notices.push_back(code); });
    bus.Link(1).SetOnCable(EmulatedProduct::Keyboard, false);
    std::uint8_t report[64] = {};
    EXPECT_EQ(bus.Read(second, report, sizeof report, 0), -1);
    EXPECT_TRUE(hid.DeviceGone(second));
    EXPECT_EQ(hid.ListDevices(VendorId, KeyboardPid).size(), 1u);
    bus.Link(1).SetOnCable(EmulatedProduct::Keyboard, true);
    bus.SetDeviceChangeListener(nullptr);
    EXPECT_EQ(notices, (std::vector<std::uint32_t>{kDeviceRemoveComplete, kDeviceArrival}));
    hid.CloseHandle(second);
    EXPECT_EQ(bus.Link(1).OpenHandleCount(), 0u);
}
