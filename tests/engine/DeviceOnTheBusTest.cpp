// What a real bus does around an update, on the emulated devices: a device
// that lingers after its restart, one that is listed again before it
// answers, and a cable pulled while the firmware is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "engine/UpdateProcedure.h"
#include "hid/CHid.h"
#include "hid/ForwardingBackend.h"
#include "image/FirmwareFormat.h"
#include "protocol/Products.h"
#include "protocol/SendCommand.h"
#include "tests/engine/RecordingSurface.h"
#include "tests/support/MemoryImage.h"
#include "tests/support/PatternImage.h"

namespace {

constexpr std::size_t FourBlocks = 4 * 4096;

std::uint32_t CodeOf(const std::uint8_t* report) { return GetU32(report + CommandLayout::Code); }

// Between the tool and the emulator: what a real stack can do after a
// restart command. `lingerLooks`: the restart is answered at once but
// reaches the device only at that many looks at the old handle later (until
// then the old device stays listed and answers as before). `silentOpens`:
// the first handles opened after the restart are listed but answer nothing.
class RestartStack : public ForwardingBackend {
public:
    RestartStack(HidBackend& inner, int lingerLooks, int silentOpens)
        : ForwardingBackend(inner), lingerLooks_(lingerLooks), silentOpens_(silentOpens)
    {
    }

    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (silent_.count(handle) != 0) return 1;  // taken, never answered
        const bool restart = data[CommandLayout::Target] == TargetWired && CodeOf(data) == CmdRestartDevice;
        if (!restart || lingerLooks_ == 0) {
            if (restart) restarted_ = true;
            return Inner().Write(handle, data, length, timeoutMs);
        }
        held_.assign(data, data + length);
        heldOn_ = handle;
        heldReply_ = true;
        return 1;
    }

    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (handle == heldOn_ && heldReply_) {
            heldReply_ = false;
            const Report reply = RestartReply();
            std::copy_n(reply.begin(), std::min(length, reply.size()), data);
            return 1;
        }
        if (handle == heldOn_ && !held_.empty() && timeoutMs == 0 && ++looks_ >= lingerLooks_) {
            Inner().Write(handle, held_.data(), held_.size(), 10);  // only now the device restarts
            held_.clear();
            restarted_ = true;
        }
        if (silent_.count(handle) != 0) return -1;
        return Inner().Read(handle, data, length, timeoutMs);
    }

    DeviceHandle Open(const std::string& path) override
    {
        const DeviceHandle handle = Inner().Open(path);
        if (handle != kNoDevice && restarted_ && silentOpens_ > 0) {
            --silentOpens_;
            silent_.push_back(handle);
        }
        return handle;
    }

    int LooksAtOldHandle() const { return looks_; }

private:
    static Report RestartReply()
    {
        Report reply{};
        reply[ReplyLayout::ReportId] = ReplyReportId;
        reply[1] = TargetWired;
        PutU16(&reply[ReplyLayout::Code], static_cast<std::uint16_t>(CmdRestartDevice));
        return reply;
    }

    int lingerLooks_;
    int silentOpens_;
    std::vector<std::uint8_t> held_;
    DeviceHandle heldOn_ = kNoDevice;
    bool heldReply_ = false;
    bool restarted_ = false;
    int looks_ = 0;
    struct Handles : std::vector<DeviceHandle> {
        std::size_t count(DeviceHandle h) const { return static_cast<std::size_t>(std::count(begin(), end(), h)); }
    } silent_;
};

// One update of a FourBlocks image (version 1.05 for `pid`) over `hid`,
// the device opened as the request opens it.
UpdateResult RunUpdate(CHid& hid, RecordingSurface& surface, Route route, std::uint16_t pid,
                       const std::vector<std::uint8_t>& image)
{
    MemoryImage source(image);
    UpdateJob job;
    hid.FindDevice(job.device, VendorId, route == Route::Wireless ? DonglePid : pid);
    EXPECT_NE(job.device, kNoDevice);
    job.header.bytes = FirmwareHeaderBytes(105, 0, static_cast<std::uint32_t>(image.size()), pid);
    job.route = route;
    job.image = &source;
    job.chunkRetryLimit = 20;  // as the command line sets it: a refusal ends, it does not loop
    UpdateProcedure procedure(hid, surface);
    return procedure.Run(job);
}

Scenario Devices(double scale)
{
    Scenario scenario;
    scenario.timeScale = scale;
    scenario.keyboard.versionAfterRestart.reset();
    return scenario;
}

}  // namespace

// Before the tool waited for the old interface to go, its first look found
// the device that was leaving and took its old version for the result.
TEST(AfterTheRestart, TheDeviceThatLeftIsWaitedForNotTakenForTheOneThatComesBack)
{
    constexpr double Scale = 0.01;
    EmulatorBackend emulator(Devices(Scale));
    RestartStack stack(emulator, /*lingerLooks=*/30, /*silentOpens=*/0);  // about 1.5 s of old interface
    CHid hid(stack);
    RecordingSurface surface(Scale);
    const auto image = PatternImage(FourBlocks, 7);

    const UpdateResult result = RunUpdate(hid, surface, Route::Wired, KeyboardPid, image);

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(result.reportedVersion, 105u);
    EXPECT_GE(stack.LooksAtOldHandle(), 30);
    const auto events = surface.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "message Update succeeded.\n"), 1);
    EXPECT_EQ(emulator.Version(EmulatedProduct::Keyboard), 105u);
    EXPECT_EQ(emulator.OpenHandleCount(), 0u);
}

// wine's HID stack lists the keyboard again before it answers: a look that
// gets no version is no version 0, it is another look.
TEST(AfterTheRestart, ADeviceListedBeforeItAnswersIsAskedAgainUntilItAnswers)
{
    constexpr double Scale = 0.01;
    EmulatorBackend emulator(Devices(Scale));
    RestartStack stack(emulator, /*lingerLooks=*/0, /*silentOpens=*/3);
    CHid hid(stack);
    RecordingSurface surface(Scale);
    const auto image = PatternImage(FourBlocks, 8);

    const UpdateResult result = RunUpdate(hid, surface, Route::Wired, KeyboardPid, image);

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(result.reportedVersion, 105u);
    const auto events = surface.Events();
    EXPECT_EQ(events.back(), "message Update succeeded.\n");
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("message Update failed", 0) == 0; }),
              0);
    EXPECT_EQ(emulator.OpenHandleCount(), 0u);
}

// A cable pulled while the firmware is written: said at once, waited for,
// and the update goes on where it stood.
struct PullCase {
    const char* name;
    Route route;
    std::uint16_t pid;
    DeviceSelector pulled;
    std::uint32_t backAfterMs;
    double scale;
    UpdateOutcome outcome;
    const char* unpluggedStage;  // RecordingSurface's stage line
    const char* lastMessage;     // nullptr: the success text
};

void PrintTo(const PullCase& c, std::ostream* out) { *out << c.name; }

class CablePulled : public ::testing::TestWithParam<PullCase> {};

TEST_P(CablePulled, DuringTheWriting)
{
    const PullCase& c = GetParam();
    Scenario scenario = Devices(c.scale);
    if (c.route == Route::Wireless) scenario.keyboard.onCable = false;
    // Request 200 of the written device is a chunk in the third block.
    FaultRule pull;
    pull.kind = FaultKind::Unplug;
    pull.device = c.pulled;
    pull.atRequest = 200;
    pull.backAfterMs = c.backAfterMs;
    scenario.faults = {pull};
    EmulatorBackend emulator(scenario);
    CHid hid(emulator);
    RecordingSurface surface(c.scale);
    const auto image = PatternImage(FourBlocks, 9);
    const EmulatedProduct written = c.pid == DonglePid ? EmulatedProduct::Dongle : EmulatedProduct::Keyboard;

    const UpdateResult result = RunUpdate(hid, surface, c.route, c.pid, image);

    EXPECT_EQ(result.outcome, c.outcome);
    const auto& stages = surface.Stages();
    ASSERT_EQ(std::count(stages.begin(), stages.end(), c.unpluggedStage), 1) << ::testing::PrintToString(stages);
    const auto events = surface.Events();
    // No refusal is told of: the only box is the one that ends the update.
    const auto boxes = std::count_if(events.begin(), events.end(),
                                     [](const std::string& e) { return e.rfind("message ", 0) == 0; });
    EXPECT_EQ(boxes, 1) << ::testing::PrintToString(events);
    auto flash = emulator.Flash(written);
    flash.resize(image.size());
    if (c.lastMessage == nullptr) {
        EXPECT_EQ(events.back(), "message Update succeeded.\n");
        EXPECT_EQ(flash, image);
        // Blocks 0 and 1 were whole before the pull: only blocks 2 (again) and 3 are erased after it.
        EXPECT_EQ(emulator.Stats(written).erases, 5u);
        const auto after = std::find(stages.begin(), stages.end(), c.unpluggedStage);
        ASSERT_NE(after, stages.end());
        EXPECT_EQ(after[1].rfind("comparing 0 ", 0), 0u) << after[1];  // compared again from the start
    } else {
        EXPECT_EQ(events.back(), std::string("message ") + c.lastMessage);
        EXPECT_NE(flash, image);
    }
    EXPECT_EQ(emulator.OpenHandleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CablePulled,
    ::testing::Values(
        PullCase{"KeyboardBackAfterThreeSeconds", Route::Wired, KeyboardPid, DeviceSelector::Keyboard, 3000, 0.01,
                 UpdateOutcome::Succeeded, "unplugged 0 keyboard", nullptr},
        PullCase{"DongleBackAfterThreeSeconds", Route::Wired, DonglePid, DeviceSelector::Dongle, 3000, 0.01,
                 UpdateOutcome::Succeeded, "unplugged 0 dongle", nullptr},
        PullCase{"KeyboardNotBackWithinTenMinutes", Route::Wired, KeyboardPid, DeviceSelector::Keyboard, 700000,
                 0.0005, UpdateOutcome::Unplugged, "unplugged 0 keyboard",
                 "The keyboard was not plugged in again within 10 minutes. The update was stopped: the keyboard "
                 "may not work until the update is run again.\n"}),
    [](const ::testing::TestParamInfo<PullCase>& pulled) { return std::string(pulled.param.name); });

namespace {

// Pulls the dongle's cable as the `at`-th wireless command is written, and
// plugs it in again `backAfter` later (the emulator's unplug fault counts
// the keyboard's requests on this route, not the dongle's).
class DonglePull : public ForwardingBackend {
public:
    DonglePull(EmulatorBackend& emulator, int at, std::chrono::milliseconds backAfter)
        : ForwardingBackend(emulator), emulator_(emulator), at_(at), backAfter_(backAfter)
    {
    }
    ~DonglePull() override
    {
        if (replug_.joinable()) replug_.join();
    }

    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        if (data[CommandLayout::Target] == TargetWireless && ++written_ == at_) {
            emulator_.SetOnCable(EmulatedProduct::Dongle, false);
            replug_ = std::thread([this] {
                std::this_thread::sleep_for(backAfter_);
                emulator_.SetOnCable(EmulatedProduct::Dongle, true);
            });
        }
        return Inner().Write(handle, data, length, timeoutMs);
    }

private:
    EmulatorBackend& emulator_;
    int at_;
    std::chrono::milliseconds backAfter_;
    int written_ = 0;
    std::thread replug_;
};

}  // namespace

// Through the dongle, a pulled dongle is the same case: told as the
// dongle's, waited for, and the keyboard's update goes on through it.
TEST(CablePulled, TheDongleOfAWirelessUpdate)
{
    constexpr double Scale = 0.01;
    Scenario scenario = Devices(Scale);
    scenario.keyboard.onCable = false;
    EmulatorBackend emulator(scenario);
    DonglePull pull(emulator, 150, std::chrono::milliseconds(30));
    CHid hid(pull);
    RecordingSurface surface(Scale);
    const auto image = PatternImage(FourBlocks, 10);

    const UpdateResult result = RunUpdate(hid, surface, Route::Wireless, KeyboardPid, image);

    EXPECT_EQ(result.outcome, UpdateOutcome::Succeeded);
    const auto& stages = surface.Stages();
    EXPECT_EQ(std::count(stages.begin(), stages.end(), "unplugged 0 keyboard via dongle"), 1)
        << ::testing::PrintToString(stages);
    EXPECT_EQ(surface.Events().back(), "message Update succeeded.\n");
    auto flash = emulator.Flash(EmulatedProduct::Keyboard);
    flash.resize(image.size());
    EXPECT_EQ(flash, image);
    EXPECT_EQ(emulator.Stats(EmulatedProduct::Keyboard).restarts, 1u);  // only its own restart, at the end
}
