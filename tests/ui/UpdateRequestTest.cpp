// The update button's request: the file dialog, the checks before any
// device is touched, and the confirmation.
#include "engine/VersionTexts.h"
#include "image/FirmwareFile.h"
#include "tests/support/UpdateRig.h"
#include "protocol/Products.h"

// Follows an update request from the button to the confirmation, and in a few tests on to the
// result. The first test checks the version text by itself; the others start the rig's dialog,
// script the answers to the file dialog and the boxes, and run StartUpdate or Update. They then
// read what the user was shown, which outcome was kept and whether a device was opened or written.
// Refused requests must end with one box and the controls back, and a cancelled confirmation must
// leave no worker and no open handle.
TEST(ConfirmationText, FourFormsWithBetaPartsOnlyWhereNonZero)
{
    struct Case {
        std::uint32_t file, device;
        const char* expected;
    };
    // The upper 16 bits are the beta and the lower 16 the version times 100: 0x00030069 is beta 3
    // and 0x69 = 105, so 1.05 beta:3. A beta of zero is left out, as in 65535, which fills only
    // the lower half and reads 655.35.
    const std::vector<Case> cases = {
        {0x00030069, 0x00020068, "Firmware Version:  1.05 beta:3 and current is 1.04 beta:2 \n"},
        {0x00000069, 0x00020068, "Firmware Version:  1.05 and current is 1.04 beta:2 \n"},
        {0x00030069, 0x00000068, "Firmware Version:  1.05 beta:3 and current is 1.04 \n"},
        {200, 190, "Firmware Version:  2.00 and current is 1.90 \n"},
        {65535, 0, "Firmware Version:  655.35 and current is 0.00 \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConfirmationText("Firmware Version: ", c.file, "and current is", c.device), c.expected);
    // Single-precision division gives the exact decimal for every 16-bit number.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        char expected[16];
        // Integer division and remainder give the reference without rounding: 105 gives 1 and 5,
        // and the padding to two digits makes it 1.05.
        std::snprintf(expected, sizeof expected, "%u.%02u", v / 100, v % 100);
        // ASSERT stops at the first wrong number instead of reporting up to 65536 of them. The
        // counter is 32 bits wide because a 16-bit one would wrap after 0xFFFF and never end the
        // loop.
        ASSERT_EQ(FormatVersionNumber(static_cast<std::uint16_t>(v)), expected);
    }
}

TEST_F(UpdateRig, TheFileDialogOffersDatFilesFromTheCurrentDirectory)
{
    Start();
    ui.SetCurrentDirectory("/home/user/firmware");
    // No path stands for a dialog the user cancelled; the request must then end without a box.
    ui.AnswerFileDialog(std::nullopt);
    logic->StartUpdate();
    const auto dialogs = ui.FileDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filter, "File type(*.dat)");
    EXPECT_EQ(dialogs[0].pattern, "*.dat");
    EXPECT_EQ(dialogs[0].initialDir, "/home/user/firmware");
    EXPECT_TRUE(ui.Boxes().empty());
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::FileDialogCancelled);

    ui.SetLanguage(kLangChineseSimplified);
    // The language was changed after Start, so this second request shows that the filter text is
    // chosen anew each time the dialog opens.
    logic->StartUpdate();
    EXPECT_EQ(ui.FileDialogs().at(1).filter, "固件文件(*.dat)");
}

// The 256-character buffer counts characters as Windows does (UTF-16
// units), not UTF-8 bytes: a folder of Chinese characters fits while its
// characters do.
TEST_F(UpdateRig, TheCurrentDirectoryFitsByItsCharactersNotItsBytes)
{
    struct Case {
        std::string directory;
        bool kept;
    };
    std::string chinese = "/";
    for (int i = 0; i < 86; ++i) chinese += "固";  // 87 characters, 259 bytes
    // A character outside the basic plane takes two UTF-16 units and four UTF-8 bytes: 1 + 127 * 2
    // = 255 units, but 509 bytes.
    std::string astral = "/";
    for (int i = 0; i < 127; ++i) astral += "\xF0\x9F\x98\x80";  // 255 units: fits
    // The limit is 255 units, which leaves one of the 256 for the terminator. The slash counts
    // too: 1 + 254 fits and 1 + 255 does not; one more astral character makes 257.
    const std::vector<Case> cases = {{chinese, true},
                                     {"/" + std::string(254, 'a'), true},
                                     {"/" + std::string(255, 'a'), false},
                                     {astral, true},
                                     {astral + "\xF0\x9F\x98\x80", false}};
    Start();
    ui.AnswerFileDialog(std::nullopt);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ui.SetCurrentDirectory(cases[i].directory);
        logic->StartUpdate();
        // Guards the index below, and shows that a directory that is too long still opens the
        // dialog.
        ASSERT_EQ(ui.FileDialogs().size(), i + 1);
        // A directory over the limit is dropped whole, not cut: the dialog gets an empty one.
        EXPECT_EQ(ui.FileDialogs()[i].initialDir, cases[i].kept ? cases[i].directory : "") << "case " << i;
    }
}

TEST_F(UpdateRig, CancelClosesTheDeviceAndLeavesEverythingAsItWas)
{
    Start();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    // IDCANCEL answers the confirmation, so the file has been read and accepted by then.
    Update(file.Path(), {IDCANCEL});
    EXPECT_EQ(ui.DebugLines(), std::vector<std::string>{"MessageBox == IDCANCEL\n"});
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Cancelled);
    EXPECT_EQ(Requests(CmdBeginUpdate), 0);
    // The worker starts only after the confirmation, so a cancelled request has none to wait for.
    EXPECT_EQ(logic->Worker(), kNoThread);
    EXPECT_EQ(logic->Phase(), DialogPhase::Idle);
    EXPECT_TRUE(ui.Enabled(IDC_UPDATE));
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateRig, WiredFileForAProductNotAttachedListsWhatIs)
{
    Scenario scenario = FastScenario();
    scenario.keyboard.onCable = false;
    Start(scenario);
    // This number is wider than 16 bits: the box shows it whole as 17a12, though a device is
    // looked up by the low half, 7A12.
    TempFirmwareFile file(105, 0, 0x00017A12, PatternImage(100));
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"The firmware is not supported \nfilePid:17a12 \nfind pid:7a17 \n"});
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::NotSupported);
    EXPECT_EQ(emulator->OpenHandleCount(), 0u);
}

TEST_F(UpdateRig, AFilePidWithUpperBitsFindsTheDeviceByItsLow16Bits)
{
    Start();
    const auto image = PatternImage(100);
    TempFirmwareFile file(105, 0, 0xABCD0000u | KeyboardPid, image);
    Update(file.Path());
    EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
    // Compares the flash itself, so success does not rest on the box alone.
    EXPECT_EQ(FlashPrefix(EmulatedProduct::Keyboard, image.size()), image);
}

TEST_F(UpdateRig, WirelessWithoutALinkedKeyboardOrWithoutADongle)
{
    // With a dongle but no linked keyboard, and with no dongle at all, the user reads the same
    // text and gets no confirmation.
    for (bool dongle : {true, false}) {
        SCOPED_TRACE(dongle);
        TearDown();
        ui.ClearRecords();
        Scenario scenario = FastScenario();
        scenario.keyboardLinked = false;
        scenario.dongle.onCable = dongle;
        Start(scenario);
        SelectWireless();
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        Update(file.Path());
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{"键盘未连接"});
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::KeyboardNotConnected);
    }
}

TEST_F(UpdateRig, AVersionQueryWithoutAnswerShowsZero)
{
    Scenario scenario = FastScenario();
    // The version query is not framed; dropping five replies silences it.
    scenario.faults = {{FaultKind::DropReply, DeviceSelector::Keyboard, 1, 5, 0.0, -1, {}}};
    Start(scenario);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    ui.ClearRecords();
    Update(file.Path(), {IDCANCEL});
    // A missing answer does not stop the request: the current version reads 0.00 and the user is
    // still asked.
    EXPECT_EQ(ui.BoxTexts().at(0), "Firmware Version:  1.05 and current is 0.00 \nThis writes into the keyboard, on its USB cable.\n");
}

TEST_F(UpdateRig, DamagedFilesAreRefusedBeforeAnyDeviceIsTouched)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    auto announces5000 = TempFirmwareFile::Header(105, 0, 5000, KeyboardPid);
    // One byte short of the announced image: 28 + 4999 = 5027 bytes in the file. The message gives
    // the size of the whole file, header included.
    announces5000.resize(28 + 4999, 0x11);
    auto tooLarge = TempFirmwareFile::Header(105, 0, MaxFirmwareImage + 1, KeyboardPid);
    // The file really holds all the bytes it announces, so it is refused for its size and not for
    // being incomplete.
    tooLarge.resize(28 + MaxFirmwareImage + 1, 0x22);
    const std::vector<Case> cases = {
        {"shorter than the header", {1, 2, 3, 4},
         "This is not a firmware file for this keyboard.\n"
         "The firmware file is damaged: it is shorter than its 28-byte header.\n"},
        {"shorter than the image", announces5000,
         "This is not a firmware file for this keyboard.\n"
         "The firmware file is incomplete: its header announces an image of 5000 bytes, but the file holds only "
         "5027 bytes.\n"},
        {"larger than any keyboard's firmware", tooLarge,
         "This is not a firmware file for this keyboard.\n"
         "The firmware file is too large: its header announces an image of 16777217 bytes, more than any "
         "keyboard's firmware (16777216 bytes at most).\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        ui.ClearRecords();
        Start();
        // Drops the traffic of Start, so that the transcript checked below holds only what the
        // request caused.
        emulator->ClearTranscript();
        TempFirmwareFile file(c.bytes);
        // Under the box the window's controls are held; after it, back.
        std::vector<bool> enabledUnderBox;
        ui.OnBox([&](const ScriptedServices::Box&) {
            for (ControlHandle control : {IDC_UPDATE, IDC_WIRED, IDC_WIRELESS})
                enabledUnderBox.push_back(ui.Enabled(control));
        });
        Update(file.Path());
        // The hook refers to a vector that lives for this pass only, so it is taken out before the
        // vector goes.
        ui.OnBox({});
        EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{c.message});
        // Three entries also mean that the hook ran for exactly one box.
        EXPECT_EQ(enabledUnderBox, std::vector<bool>(3, false));
        EXPECT_TRUE(ui.Enabled(IDC_UPDATE) && ui.Enabled(IDC_WIRED) && ui.Enabled(IDC_WIRELESS));
        EXPECT_TRUE(emulator->Transcript().empty());
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::FileDamaged);
    }
    TearDown();
    ui.ClearRecords();
    Start();
    ui.AnswerFileDialog("/nonexistent/firmware.dat");
    logic->StartUpdate();
    logic->WaitForUpdate();  // the file is read on the request's thread
    // The reason is the system's own words ("No such file or directory" on Linux).
    ASSERT_EQ(ui.BoxTexts().size(), 1u);
    const std::string said = ui.BoxTexts()[0];
    // rfind with position 0 tests for a prefix; the system's reason after it may differ.
    EXPECT_EQ(said.rfind("The firmware file could not be opened: ", 0), 0u) << said;
    EXPECT_NE(said.find(". Nothing was written to the device.\n"), std::string::npos) << said;
    // A missing file must not be blamed on another program, which is the message for a file that
    // is held locked.
    EXPECT_EQ(said.find("another program"), std::string::npos) << said;
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::FileUnreadable);
    EXPECT_EQ(logic->ChosenPath(), "/nonexistent/firmware.dat");
}

TEST_F(UpdateRig, ConfirmingDisablesTheControlsBeforeTheWorkerStarts)
{
    Start();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    ui.AnswerFileDialog(file.Path());
    // Start may record events of its own; the search below takes the first match, so old ones
    // would spoil the order.
    ui.ClearRecords();
    // At the first box the worker shows (the result), look at the order of events.
    logic->StartUpdate();
    WaitForWorker();
    const auto events = ui.Events();
    // Gives the position of the first such event, or the number of events if there is none.
    const auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    EXPECT_LT(at("enable 1007 0"), at("enable 1012 0"));
    EXPECT_LT(at("enable 1012 0"), at("enable 1013 0"));
    EXPECT_LT(at("enable 1013 0"), at("progress 0"));
    EXPECT_LT(at("progress 0"), at("box Update succeeded.\n"));
    EXPECT_LT(at("box Update succeeded.\n"), at("enable 1007 1"));
}

TEST_F(UpdateRig, TwoUpdatesInARowReleaseTheFirstWorker)
{
    Start();
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
    Update(file.Path());
    // Kept to compare with the second run's handle, which must be a new one.
    const ThreadHandle first = logic->Worker();
    Update(file.Path());
    EXPECT_NE(logic->Worker(), first);
    EXPECT_EQ(ui.BoxTexts().back(), "Update succeeded.\n");
    // The second run found every block in place.
    EXPECT_EQ(emulator->Stats(EmulatedProduct::Keyboard).erases, 1u);
}

// The icon says what a box is about: a question before anything is
// written, information on success, a warning for what went wrong; and the
// result in the dialog's language.
TEST_F(UpdateRig, BoxesSayWhatTheyAreAboutInTheUsersLanguage)
{
    for (const std::uint16_t language : {kLangEnglishUS, kLangChineseSimplified}) {
        SCOPED_TRACE(language);
        TearDown();
        ui.ClearRecords();
        ui.SetLanguage(language);
        Start();
        TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(100));
        Update(file.Path());
        const auto boxes = ui.Boxes();
        // The confirmation and the result, in that order; the indexes below rely on it.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].kind, MessageKind::Question);
        EXPECT_EQ(boxes[1].kind, MessageKind::Information);
        EXPECT_EQ(boxes[1].text, language == kLangEnglishUS ? "Update succeeded.\n" : " 更新成功 \n");

        // No attached device has this product number, so the request ends in a single warning and
        // never asks for confirmation.
        TempFirmwareFile foreign(105, 0, 0x7A99, PatternImage(100));
        ui.ClearRecords();
        Update(foreign.Path());
        ASSERT_EQ(ui.Boxes().size(), 1u);
        EXPECT_EQ(ui.Boxes()[0].kind, MessageKind::Warning);
    }
}
