// The update procedure on its own: the emulated devices below it, a
// recording surface above it, no dialog and no window services.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "engine/UpdateProcedure.h"
#include "hid/CHid.h"
#include "image/FirmwareFormat.h"
#include "protocol/Products.h"
#include "tests/engine/RecordingSurface.h"
#include "tests/support/PatternImage.h"
#include "tests/support/MemoryImage.h"

namespace {

constexpr double Scale = 0.01;
constexpr const char* Success = "message Update succeeded.\n";

class UpdateProcedureTest : public ::testing::Test {
protected:
    void Start(Scenario scenario)
    {
        scenario.timeScale = Scale;
        emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
        hid = std::make_unique<CHid>(*emulator);
    }

    // Opens the device the route updates, as the request does, and runs the
    // whole update of a file with `image` for product `pid`.
    UpdateResult Run(bool wireless, std::uint32_t versionWord, std::uint16_t pid,
                     const std::vector<std::uint8_t>& image)
    {
        MemoryImage source(image);
        UpdateJob job;
        hid->FindDevice(job.device, VendorId, wireless ? DonglePid : pid);
        EXPECT_NE(job.device, kNoDevice);
        job.header.bytes = FirmwareHeaderBytes(static_cast<std::uint16_t>(versionWord),
                                               static_cast<std::uint16_t>(versionWord >> 16),
                                               static_cast<std::uint32_t>(image.size()), pid);
        job.route = wireless ? Route::Wireless : Route::Wired;
        job.image = &source;
        UpdateProcedure procedure(*hid, surface);
        return procedure.Run(job);
    }

    std::vector<std::uint8_t> FlashPrefix(EmulatedProduct product, std::size_t size) const
    {
        auto flash = emulator->Flash(product);
        flash.resize(size);
        return flash;
    }

    // Framed requests the devices received, by command code, in order
    // (the dongle's queries about its keyboard left out).
    std::vector<std::uint32_t> Commands(std::vector<std::uint8_t>* targets = nullptr) const
    {
        std::vector<std::uint32_t> codes;
        for (const WireRecord& record : emulator->Transcript()) {
            if (!record.toDevice || record.target == TargetKeyboardQuery) continue;
            codes.push_back(GetU32(&record.bytes[2]));
            if (targets != nullptr) targets->push_back(record.target);
        }
        return codes;
    }

    static int Count(const std::vector<std::uint32_t>& codes, std::uint32_t code)
    {
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    std::unique_ptr<EmulatorBackend> emulator;
    std::unique_ptr<CHid> hid;
    RecordingSurface surface{Scale};
};

TEST_F(UpdateProcedureTest, WiredUpdateWritesOnlyTheBlocksThatDifferThenWaitsAndReportsSuccess)
{
    const auto image = PatternImage(12288, 1);
    Scenario scenario;
    scenario.keyboard.flash.assign(image.begin(), image.begin() + 4096);  // the first block is there already
    Start(scenario);

    const UpdateResult result = Run(false, 105, KeyboardPid, image);

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(result.reportedVersion, 105u);
    EXPECT_EQ(surface.Events(),
              (std::vector<std::string>{"progress 33", "progress 66", "progress 100", "sleep 500", "text 60", Success}));
    // The status line: each block compared, the two that differ erased and
    // written, every block verified, then the restart, before the result.
    EXPECT_EQ(surface.Stages(),
              (std::vector<std::string>{"comparing 0 keyboard", "comparing 33 keyboard", "erasing 33 keyboard",
                                        "writing 33 keyboard", "comparing 66 keyboard", "erasing 66 keyboard",
                                        "writing 66 keyboard", "verifying 0 keyboard", "verifying 33 keyboard",
                                        "verifying 66 keyboard", "restarting 100 keyboard"}));
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 105u);
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Keyboard).erases, 2u);
    std::vector<std::uint8_t> targets;
    const auto codes = Commands(&targets);
    EXPECT_EQ(Count(codes, CmdBlockCrc), 6);  // three compared, three verified
    EXPECT_EQ(std::vector<std::uint8_t>(targets.size(), TargetWired), targets);
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Dongle).requests, 0u);
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);  // the update handle and every look are closed
}

TEST_F(UpdateProcedureTest, WirelessUpdateProgramsTheKeyboardThroughTheDongleAndWaitsForItsLink)
{
    const auto image = PatternImage(5000, 2);
    Scenario scenario;
    scenario.keyboard.onCable = false;
    Start(scenario);

    const UpdateResult result = Run(true, 0x00030069, KeyboardPid, image);  // 1.05 beta 3

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(surface.Events(),
              (std::vector<std::string>{"progress 81", "progress 100", "sleep 500", "text 60", Success}));
    EXPECT_EQ(surface.Stages(), (std::vector<std::string>{
                                    "comparing 0 keyboard via dongle", "erasing 0 keyboard via dongle",
                                    "writing 0 keyboard via dongle", "comparing 81 keyboard via dongle",
                                    "erasing 81 keyboard via dongle", "writing 81 keyboard via dongle",
                                    "verifying 0 keyboard via dongle", "verifying 81 keyboard via dongle",
                                    "restarting 100 keyboard via dongle"}));
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 0x00030069u);
    std::vector<std::uint8_t> targets;
    const auto codes = Commands(&targets);
    EXPECT_EQ(std::vector<std::uint8_t>(targets.size(), TargetWireless), targets);
    EXPECT_EQ(Count(codes, CmdFinishUpdate), 1);
    EXPECT_EQ(Count(codes, CmdRestartDevice), 1);
    // The dongle relayed everything and was itself left alone.
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Dongle).erases, 0u);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Dongle), 0x0064u);
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateProcedureTest, AnEraseRefusedEveryTimeStopsTheUpdateBeforeFinishing)
{
    Scenario scenario;
    scenario.faults = {{FaultKind::RefuseErase, DeviceSelector::Keyboard, 0, 1, 1.0, CmdEraseFlash}};
    Start(scenario);

    const UpdateResult result = Run(false, 105, KeyboardPid, PatternImage(8192, 3));

    EXPECT_EQ(result.outcome, UpdateOutcome::EraseRefused);
    // Each refusal takes the same block again at the same progress, three
    // times, then the update is given up with our own text.
    std::vector<std::string> expected;
    for (int i = 0; i < UpdateProcedure::EraseRetakeLimit; ++i) {
        expected.push_back("message eraseFlash error");
        expected.push_back("progress 0");
    }
    expected.push_back("message eraseFlash error");
    expected.push_back("text " + std::to_string(TextEraseRefused));
    expected.push_back("message The device kept refusing to erase the block at 0x0. The update was stopped.\n");
    EXPECT_EQ(surface.Events(), expected);
    const auto codes = Commands();
    EXPECT_EQ(Count(codes, CmdWriteFirmware), 0);
    EXPECT_EQ(Count(codes, CmdFinishUpdate), 0);
    EXPECT_EQ(Count(codes, CmdRestartDevice), 0);
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, 8192), std::vector<std::uint8_t>(8192, 0xFF));
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 0x0064u);
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateProcedureTest, ADeviceBackWithAnotherVersionWordIsReportedAsAFailure)
{
    struct Case {
        const char* name;
        std::uint32_t back;  // what the keyboard reports after its restart
        const char* message;
    };
    const std::vector<Case> cases = {
        {"older version", 0x65, "message Update failed: the device reports version 65, the file has 66.\n"},
        {"same version, other beta", 0x00010066,
         "message Update failed: the device reports version 10066, the file has 66.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface = RecordingSurface{Scale};
        Scenario scenario;
        scenario.keyboard.versionAfterRestart = c.back;
        Start(scenario);
        const auto image = PatternImage(4097, 4);

        const UpdateResult result = Run(false, 0x66, KeyboardPid, image);

        EXPECT_EQ(result.outcome, UpdateOutcome::VersionMismatch);
        EXPECT_EQ(result.reportedVersion, c.back);
        EXPECT_EQ(surface.Events(), (std::vector<std::string>{"progress 99", "progress 100", "sleep 500", "text 61", c.message}));
        EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    }
}

}  // namespace
