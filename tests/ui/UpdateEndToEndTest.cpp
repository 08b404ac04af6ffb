// Whole updates, from the click to the result, on the emulated devices.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "bytes/LittleEndian.h"
#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

namespace {

constexpr const char* Success = "Update succeeded.\n";

}  // namespace

TEST_F(UpdateRig, WiredKeyboardIsProgrammedVerifiedAndComesBackWithTheFilesVersion)
{
    Start();
    const auto image = PatternImage(12288);
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    Update(file.Path());

    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 105u);
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
    const auto boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n");
    EXPECT_EQ(boxes[0].caption, "Corvane Keyboard Update v1.00");
    EXPECT_EQ(boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(boxes[1].text, Success);
    EXPECT_FALSE(boxes[1].caption.has_value());
    EXPECT_EQ(boxes[1].owner, logic.get());
    EXPECT_EQ(ui.ProgressPositions(), (std::vector<int>{0, 0, 33, 66, 100}));  // set-up, request, blocks
    EXPECT_TRUE(ControlsGivenBack());
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    // Every framed command went to the device on the cable.
    for (const WireRecord& record : emulator->Transcript()) {
        if (record.toDevice) {
            EXPECT_EQ(record.bytes[1], TargetWired);
        }
    }
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Dongle).erases, 0u);
}

TEST_F(UpdateRig, WiredDongleIsTheDeviceWhenTheFileIsForIt)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    const auto image = PatternImage(5000, 9);
    TempFirmwareFile file(101, 0, DonglePid, image);
    Update(file.Path());
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Dongle, image.size()), image);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Dongle), 101u);
    EXPECT_EQ(ui.BoxTexts().back(), Success);
}

TEST_F(UpdateRig, KeyboardThroughTheDongle)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    scenario.keyboard.version = 0x00020068;  // 1.04 beta 2
    Start(scenario);
    SelectWireless();
    const auto image = PatternImage(9000, 3);
    TempFirmwareFile file(105, 3, KeyboardPid, image);
    Update(file.Path());

    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_EQ(emulator->Version(EmulatedProduct::Keyboard), 0x00030069u);
    const auto texts = ui.BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Firmware Version:  1.05 beta:3 and current is 1.04 beta:2 \n"
                        "This writes into the keyboard, through the dongle.\n");
    EXPECT_EQ(texts[1], Success);
    int wireless = 0;
    for (const WireRecord& record : emulator->Transcript())
        if (record.toDevice && record.bytes[1] == TargetWireless) ++wireless;
    EXPECT_GT(wireless, 0);
    EXPECT_EQ(Requests(CmdEraseFlash), 3);
    // The route is still wireless: the poll runs again, with the button on.
    EXPECT_TRUE(logic->Poll().HasThread());
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
}

TEST_F(UpdateRig, AnImageAlreadyOnTheDeviceIsComparedNeverErasedOrWritten)
{
    const auto image = PatternImage(12288, 5);
    Scenario scenario = FastScenario();
    scenario.keyboard.flash = image;
    Start(scenario);
    TempFirmwareFile file(100, 0, KeyboardPid, image);
    Update(file.Path());
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Keyboard).erases, 0u);
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Keyboard).chunkWrites, 0u);
    EXPECT_EQ(Requests(CmdBlockCrc), 6);  // three compared, three verified
    EXPECT_EQ(ui.ProgressPositions(), (std::vector<int>{0, 0, 33, 66, 100}));
    EXPECT_EQ(ui.BoxTexts().back(), Success);
}

TEST_F(UpdateRig, ProgressPositionsFollowTheBlocks)
{
    struct Case {
        std::size_t imageSize;
        std::vector<int> positions;  // after the set-up's and the request's 0
        int blockCrcs;
    };
    const std::vector<Case> cases = {
        {0, {}, 0},
        {4097, {99, 100}, 4},
        {5000, {81, 100}, 4},
        {12288, {33, 66, 100}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageSize);
        TearDown();
        ui.ClearRecords();
        Start();
        const auto image = PatternImage(c.imageSize);
        TempFirmwareFile file(105, 0, KeyboardPid, image);
        Update(file.Path());
        std::vector<int> expected = {0, 0};
        expected.insert(expected.end(), c.positions.begin(), c.positions.end());
        EXPECT_EQ(ui.ProgressPositions(), expected);
        EXPECT_EQ(Requests(CmdBlockCrc), c.blockCrcs);
        EXPECT_EQ(Requests(CmdFinishUpdate), 1);
        EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
        EXPECT_EQ(ui.BoxTexts().back(), Success);
    }
}

TEST_F(UpdateRig, RecoverableFaultsShowTheirMessageAndTheUpdateStillSucceeds)
{
    struct Case {
        const char* name;
        FaultRule fault;
        std::vector<std::string> messages;  // between the confirmation and the result
        std::vector<int> positions;
    };
    // A rule "at request 1" hits the first request of its command code; three
    // in a row use up one exchange's attempts.
    const std::vector<Case> cases = {
        {"erase refused once", {FaultKind::RefuseErase, DeviceSelector::Keyboard, 1, 3, 0.0, CmdEraseFlash, {}},
         {"eraseFlash error"}, {0, 0, 0, 50, 100}},
        {"chunk refused once", {FaultKind::RefuseChunk, DeviceSelector::Keyboard, 1, 3, 0.0, CmdWriteFirmware, {}},
         {"writeFirmware error"}, {0, 0, 50, 100}},
        {"block crc exchange fails", {FaultKind::DropReply, DeviceSelector::Keyboard, 1, 3, 0.0, CmdBlockCrc, {}},
         {"crc error"}, {0, 0, 50, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ui.ClearRecords();
        Scenario scenario = FastScenario();
        scenario.faults = {c.fault};
        Start(scenario);
        const auto image = PatternImage(8192, 7);
        TempFirmwareFile file(105, 0, KeyboardPid, image);
        Update(file.Path());
        auto texts = ui.BoxTexts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end() - 1), c.messages);
        EXPECT_EQ(texts.back(), Success);
        EXPECT_EQ(ui.ProgressPositions(), c.positions);
        EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    }
}

TEST_F(UpdateRig, ALateReplyForOneBlockIsNeverTakenForTheNext)
{
    // Two blocks of equal content; the first is already on the device. The
    // first comparison's first reply comes late, and its second attempt takes
    // it; the second attempt's own reply then waits on the handle when the
    // second block is compared. Taken for the second block's answer, it
    // would skip a block that was never written.
    auto block = PatternImage(4096, 4);
    std::vector<std::uint8_t> image = block;
    image.insert(image.end(), block.begin(), block.end());
    Scenario scenario = FastScenario();
    scenario.keyboard.flash = block;
    scenario.faults = {{FaultKind::LateReply, DeviceSelector::Keyboard, 1, 1, 0.0, CmdBlockCrc, {}}};
    Start(scenario);
    int comparisons = 0;
    hooked->beforeWrite = [&](const std::uint8_t* report) {
        // Let the late reply arrive before the second attempt reads.
        if (GetU32(report + 2) == CmdBlockCrc && ++comparisons == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(4 * 1500 * Scale)));
    };
    TempFirmwareFile file(105, 0, KeyboardPid, image);
    Update(file.Path());
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Keyboard).erases, 1u);
    EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
}
