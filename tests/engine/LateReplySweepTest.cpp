// A reply that comes after its exchange gave up must never be taken for a
// later exchange's answer. The 0xC3 reply does not say which range it is
// for, so with two blocks of equal content a late reply to the first block's
// comparison, taken as the second block's, would skip a block that differs;
// in the verify pass it would report success over old bytes.
//
// Every run places one late reply at request k of the keyboard and a lost
// reply at one of the next requests it could reach, over every k of a whole
// update (comparison, erase, chunks, verify, finish, restart), wired and
// through the dongle. No run may end in success unless the flash holds the
// image; a late reply alone costs a retry, never the update.
#include <ostream>

#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

namespace {

constexpr const char* Success = "Update succeeded.\n";
// Fast enough for a few thousand whole updates; every wait keeps its
// proportion to the others (the late reply comes 500 ms after the read that
// waited for it gave up).
constexpr double SweepScale = 0.001;
// The lost reply falls this many requests after the late one, at most.
constexpr std::uint32_t ReachAfterLate = 3;

struct Layout {
    const char* name;
    bool wireless;
    bool firstBlockOnDevice;  // the device's flash already holds block 0
};

// How a layout shows in test names and messages.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

FaultRule At(FaultKind kind, std::uint32_t request)
{
    return {kind, DeviceSelector::Keyboard, request, 1, 0.0, -1, {}};
}

class LateReplySweep : public UpdateRig, public ::testing::WithParamInterface<Layout> {
protected:
    // Two blocks of equal content: both differ from a blank device, or only
    // the second when the first is already there.
    static std::vector<std::uint8_t> RepeatedImage()
    {
        auto image = PatternImage(BlockSize, 4);
        image.insert(image.end(), image.begin(), image.end());
        return image;
    }

    // One whole update under `faults`; whether the tool said it succeeded.
    bool Run(std::vector<FaultRule> faults)
    {
        const Layout& layout = GetParam();
        TearDown();
        ui.ClearRecords();
        Scenario scenario;
        scenario.timeScale = SweepScale;
        scenario.latencyUsPerReport = 1000;  // a USB frame
        scenario.radioHopUs = 2000;
        if (layout.firstBlockOnDevice) scenario.keyboard.flash = PatternImage(BlockSize, 4);
        scenario.keyboard.onCable = !layout.wireless;
        scenario.faults = std::move(faults);
        Start(scenario);
        if (layout.wireless) SelectWireless();
        Update(file_->Path());
        return logic->Outcome() == UpdateOutcome::Succeeded && !ui.BoxTexts().empty() &&
               ui.BoxTexts().back() == Success;
    }

    // How many requests the keyboard gets in an update without faults.
    std::uint32_t CleanRequests()
    {
        EXPECT_TRUE(Run({}));
        return emulator->Stats(EmulatedProduct::Keyboard).requests;
    }

    bool FlashHoldsImage() { return FlashPrefix(EmulatedProduct::Keyboard, image_.size()) == image_; }

    std::vector<std::uint8_t> image_ = RepeatedImage();
    std::unique_ptr<TempFirmwareFile> file_ = std::make_unique<TempFirmwareFile>(105, 0, KeyboardPid, image_);
};

}  // namespace

TEST_P(LateReplySweep, OneLateReplyCostsARetryNeverTheUpdate)
{
    const std::uint32_t requests = CleanRequests();
    for (std::uint32_t k = 1; k <= requests; ++k) {
        SCOPED_TRACE("late reply at request " + std::to_string(k));
        EXPECT_TRUE(Run({At(FaultKind::LateReply, k)}));
        EXPECT_TRUE(FlashHoldsImage());
    }
}

TEST_P(LateReplySweep, NoLateAndLostRepliesMakeADifferingBlockPass)
{
    const std::uint32_t requests = CleanRequests();
    for (std::uint32_t k = 1; k <= requests; ++k) {
        for (std::uint32_t j = k + 1; j <= k + ReachAfterLate; ++j) {
            SCOPED_TRACE("late at " + std::to_string(k) + ", lost at " + std::to_string(j));
            if (Run({At(FaultKind::LateReply, k), At(FaultKind::DropReply, j)})) {
                EXPECT_TRUE(FlashHoldsImage());
            }
        }
    }
}

TEST_P(LateReplySweep, TwoLateAndLostPairsInOneRun)
{
    // The false success needs the chain twice: once in the comparison to
    // skip the block, once in the verify to pass it.
    if (!GetParam().firstBlockOnDevice) GTEST_SKIP() << "on a blank device both blocks are written";
    const std::uint32_t requests = CleanRequests();
    for (std::uint32_t k = 1; k <= requests; ++k) {
        for (std::uint32_t gap = 3; gap <= 5; ++gap) {
            const std::uint32_t m = k + gap;
            SCOPED_TRACE("pairs at " + std::to_string(k) + " and " + std::to_string(m));
            const bool succeeded = Run({At(FaultKind::LateReply, k), At(FaultKind::DropReply, k + 2),
                                        At(FaultKind::LateReply, m), At(FaultKind::DropReply, m + 2)});
            if (succeeded) {
                EXPECT_TRUE(FlashHoldsImage());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, LateReplySweep,
    ::testing::Values(Layout{"WiredBlankDevice", false, false}, Layout{"WiredFirstBlockOnDevice", false, true},
                      Layout{"WirelessBlankDevice", true, false}, Layout{"WirelessFirstBlockOnDevice", true, true}),
    [](const ::testing::TestParamInfo<Layout>& param) { return std::string(param.param.name); });
