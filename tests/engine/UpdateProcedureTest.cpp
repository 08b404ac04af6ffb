// The update procedure on its own: the emulated devices below it, a
// recording surface above it, no dialog and no window services.
//
// The dialog's tests (tests/ui) run the same updates from the click and
// check what the user reads, the flash and the version. This table holds
// what they cannot see: the order of what the procedure shows (progress,
// the wait after the restart, the result's text), the status line's stages
// and their target, which framed commands went where, the dongle left
// alone, the flash after a failure, and every handle closed at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "engine/UpdateProcedure.h"
#include "hid/CHid.h"
#include "image/FirmwareFormat.h"
#include "protocol/Products.h"
#include "tests/engine/RecordingSurface.h"
#include "tests/support/MemoryImage.h"
#include "tests/support/PatternImage.h"

namespace {

constexpr double Scale = 0.01;
constexpr const char* Success = "message Update succeeded.\n";
constexpr std::uint32_t FactoryVersion = 0x0064;  // both devices' version before any update

enum class FlashAfter { Image, Blank };

struct EngineFacts {
    const char* name;
    // The update: the devices, the route, and the file.
    std::function<void(Scenario&)> devices;
    Route route;
    std::uint32_t versionWord;  // the file's version, its beta in the high half
    std::size_t imageSize;
    std::uint8_t seed;
    // What must hold after it.
    UpdateOutcome outcome;
    std::optional<std::uint32_t> reportedVersion;
    std::vector<std::string> events;                  // RecordingSurface::Events()
    std::optional<std::vector<std::string>> stages;   // RecordingSurface::Stages()
    FlashAfter flash;
    std::optional<std::uint32_t> keyboardVersion;
    std::vector<std::pair<std::uint32_t, int>> commands;  // code, how many were sent
};

void PrintTo(const EngineFacts& facts, std::ostream* out) { *out << facts.name; }

// Each refusal takes the same block again at the same progress, up to the
// limit, then the update is given up with our own text.
std::vector<std::string> EraseRefusedEveryTimeEvents()
{
    std::vector<std::string> events;
    for (int i = 0; i < UpdateProcedure::EraseRetakeLimit; ++i) {
        events.push_back("message eraseFlash error");
        events.push_back("progress 0");
    }
    events.push_back("message eraseFlash error");
    events.push_back("text " + std::to_string(TextEraseRefused));
    events.push_back("message The device kept refusing to erase the block at 0x0. The update was stopped.\n");
    return events;
}

class UpdateProcedureTest : public ::testing::TestWithParam<EngineFacts> {
protected:
    void Start(Scenario scenario)
    {
        scenario.timeScale = Scale;
        emulator = std::make_unique<EmulatorBackend>(std::move(scenario));
        hid = std::make_unique<CHid>(*emulator);
    }

    // Opens the device the route updates, as the request does, and runs the
    // whole update of a file with `image` for product `pid`.
    UpdateResult Run(Route route, std::uint32_t versionWord, std::uint16_t pid,
                     const std::vector<std::uint8_t>& image)
    {
        MemoryImage source(image);
        UpdateJob job;
        hid->FindDevice(job.device, VendorId, route == Route::Wireless ? DonglePid : pid);
        EXPECT_NE(job.device, kNoDevice);
        job.header.bytes = FirmwareHeaderBytes(static_cast<std::uint16_t>(versionWord),
                                               static_cast<std::uint16_t>(versionWord >> 16),
                                               static_cast<std::uint32_t>(image.size()), pid);
        job.route = route;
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

    std::unique_ptr<EmulatorBackend> emulator;
    std::unique_ptr<CHid> hid;
    RecordingSurface surface{Scale};
};

TEST_P(UpdateProcedureTest, Holds)
{
    const EngineFacts& facts = GetParam();
    Scenario scenario;
    const auto image = PatternImage(facts.imageSize, facts.seed);
    if (facts.devices) facts.devices(scenario);
    Start(scenario);

    const UpdateResult result = Run(facts.route, facts.versionWord, KeyboardPid, image);

    EXPECT_EQ(result.outcome, facts.outcome);
    if (facts.reportedVersion) {
        EXPECT_EQ(result.reportedVersion, *facts.reportedVersion);
    }
    EXPECT_EQ(surface.EventsWithoutLeaveWait(), facts.events);
    if (facts.stages) {
        EXPECT_EQ(surface.Stages(), *facts.stages);
    }
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()),
              facts.flash == FlashAfter::Image ? image : std::vector<std::uint8_t>(image.size(), 0xFF));
    if (facts.keyboardVersion) {
        EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), *facts.keyboardVersion);
    }

    // Every framed command went by the route's own target, in the counts given.
    std::vector<std::uint8_t> targets;
    const auto codes = Commands(&targets);
    const std::uint8_t target = static_cast<std::uint8_t>(facts.route);
    EXPECT_EQ(std::vector<std::uint8_t>(targets.size(), target), targets);
    for (const auto& [code, count] : facts.commands)
        EXPECT_EQ(static_cast<int>(std::count(codes.begin(), codes.end(), code)), count) << std::hex << "command " << code;

    // The dongle relays at most: it is never erased or given a new version,
    // and on the cable it is not asked at all.
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Dongle).erases, 0u);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Dongle), FactoryVersion);
    if (facts.route == Route::Wired) {
        EXPECT_EQ(emulator->Stats(EmulatedProduct::Dongle).requests, 0u);
    }
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);  // the update's handle and every look are closed
}

INSTANTIATE_TEST_SUITE_P(
    EngineFacts, UpdateProcedureTest,
    ::testing::Values(
        // The first block is there already: it is compared, never erased or written.
        EngineFacts{"WiredWritesOnlyTheBlocksThatDifferThenWaitsAndReportsSuccess",
                    [](Scenario& s) {
                        const auto image = PatternImage(12288, 1);
                        s.keyboard.flash.assign(image.begin(), image.begin() + 4096);
                    },
                    Route::Wired, 105, 12288, 1, UpdateOutcome::Succeeded, 105u,
                    {"progress 33", "progress 66", "progress 100", "sleep 500", "text 60", Success},
                    std::vector<std::string>{"comparing 0 keyboard", "comparing 33 keyboard", "erasing 33 keyboard",
                                             "writing 33 keyboard", "comparing 66 keyboard", "erasing 66 keyboard",
                                             "writing 66 keyboard", "verifying 0 keyboard", "verifying 33 keyboard",
                                             "verifying 66 keyboard", "restarting 100 keyboard"},
                    FlashAfter::Image, 105u, {{CmdBlockCrc, 6}, {CmdEraseFlash, 2}}},
        EngineFacts{"WirelessProgramsTheKeyboardThroughTheDongleAndWaitsForItsLink",
                    [](Scenario& s) { s.keyboard.onCable = false; },
                    Route::Wireless, 0x00030069, 5000, 2, UpdateOutcome::Succeeded, 0x00030069u,  // 1.05 beta 3
                    {"progress 81", "progress 100", "sleep 500", "text 60", Success},
                    std::vector<std::string>{"comparing 0 keyboard via dongle", "erasing 0 keyboard via dongle",
                                             "writing 0 keyboard via dongle", "comparing 81 keyboard via dongle",
                                             "erasing 81 keyboard via dongle", "writing 81 keyboard via dongle",
                                             "verifying 0 keyboard via dongle", "verifying 81 keyboard via dongle",
                                             "restarting 100 keyboard via dongle"},
                    FlashAfter::Image, 0x00030069u, {{CmdFinishUpdate, 1}, {CmdRestartDevice, 1}}},
        // Nothing is written, finished or restarted: the device keeps its old version.
        EngineFacts{"AnEraseRefusedEveryTimeStopsTheUpdateBeforeFinishing",
                    [](Scenario& s) {
                        s.faults = {{FaultKind::RefuseErase, DeviceSelector::Keyboard, 0, 1, 1.0, CmdEraseFlash, {}}};
                    },
                    Route::Wired, 105, 8192, 3, UpdateOutcome::EraseRefused, std::nullopt, EraseRefusedEveryTimeEvents(),
                    std::nullopt, FlashAfter::Blank, FactoryVersion,
                    {{CmdWriteFirmware, 0}, {CmdFinishUpdate, 0}, {CmdRestartDevice, 0}}},
        // The whole version word counts: the same version with another beta
        // fails, after the image was written whole.
        EngineFacts{"ADeviceBackWithAnotherBetaIsReportedAsAFailure",
                    [](Scenario& s) { s.keyboard.versionAfterRestart = 0x00010066; },
                    Route::Wired, 0x66, 4097, 4, UpdateOutcome::VersionMismatch, 0x00010066u,
                    {"progress 99", "progress 100", "sleep 500", "text 61",
                     "message Update failed: the device reports version 10066, the file has 66.\n"},
                    std::nullopt, FlashAfter::Image, std::nullopt, {}}),
    [](const ::testing::TestParamInfo<EngineFacts>& facts) { return std::string(facts.param.name); });

}  // namespace
