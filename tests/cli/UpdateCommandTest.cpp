// corvane-fw update, run as a user would run it, on the emulator.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/CliRunner.h"

namespace {

// Three blocks of 4096 bytes, 12288 in all. The progress steps of 33, 66 and 100 percent, the
// three erases and the six CRC requests expected further down all follow from this count.
constexpr std::size_t ThreeBlocks = 3 * 4096;

class UpdateCommand : public ::testing::Test {
protected:
    // Runs `update` on a scenario file with `scenarioExtra`, with the file
    // `firmware` of the temp dir and `args` after it.
    CliResult Update(const std::string& scenarioExtra, const std::vector<std::string>& args,
                     const std::string& firmware = "fw.dat")
    {
        // The scenario option goes before the command word, and the file is rewritten on every
        // call, so a test can call this twice without the first scenario leaking into the second.
        std::vector<std::string> command{"--emulate=" + dir.Write("test.scn", FastScenarioText(scenarioExtra)),
                                         "update", dir.Path(firmware)};
        command.insert(command.end(), args.begin(), args.end());
        return RunCli(command);
    }

    // Each test gets its own fixture object and so its own folder: fw.dat exists only if that test
    // wrote it, which the file_missing case relies on.
    TempDir dir;
};

TEST_F(UpdateCommand, WiredUpdatePrintsTheConfirmationAndResultAndOneProgressLinePerBlock)
{
    // Versions are passed as hundredths: 105 shows up as 1.05 in the output. The zero after it is
    // the beta number, which the messages then leave out.
    dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(ThreeBlocks)));
    const CliResult run = Update("", {"--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Compared whole rather than searched, so any extra line on stdout fails here. Progress and
    // our own messages must stay on stderr.
    EXPECT_EQ(run.out, "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\nUpdate succeeded.\n");
    // Each line carries the dialog's stage words; after 100 % each stage
    // that follows gets a line of its own.
    EXPECT_EQ(run.err.substr(0, run.err.find("corvane-fw:")),
              "progress 33% Writing: do not unplug the keyboard\n"
              "progress 66% Writing: do not unplug the keyboard\n"
              "progress 100% Writing: do not unplug the keyboard\n"
              "progress 100% Verifying what was written\n"
              "progress 100% Restarting the keyboard and waiting for it\n");
    EXPECT_NE(run.err.find("done: the device now runs firmware 1.05"), std::string::npos) << run.err;
}

// One case per way an update request can end: the exit status, and a text
// that must appear on stdout (the dialog's messages) or stderr (our own).
struct OutcomeCase {
    const char* name;
    const char* scenario;        // lines added to the fast scenario
    std::vector<std::uint8_t> file;  // empty: no file at all
    std::vector<std::string> args;
    // As the cases use it: 0 for success, 1 when the update fails on the device, 3 when no
    // suitable device is connected, 4 for an unusable file, 5 when the update was not confirmed.
    int status;
    const char* stdoutText;
    const char* stderrText;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// The default product id is the keyboard's own, so the plain call gives a file the update accepts.
// 0x7A99 matches neither emulated device and gets the file refused.
std::vector<std::uint8_t> Firmware(std::uint32_t productId = 0x7A11, std::uint16_t beta = 0)
{
    return FirmwareFile(105, beta, productId, SampleImage(ThreeBlocks));
}

// Cuts a valid file short while its header still promises the full image. Truncated(28 + 5000)
// keeps the header and 5000 image bytes, and the message then counts all 5028 bytes against an
// image of 12288.
std::vector<std::uint8_t> Truncated(std::size_t length)
{
    std::vector<std::uint8_t> file = Firmware();
    file.resize(length);
    return file;
}

// UpdateCommand already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class UpdateOutcomes : public UpdateCommand, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UpdateOutcomes, EndWithTheirExitStatusAndMessage)
{
    const OutcomeCase& c = GetParam();
    // Without bytes nothing is written, yet Update still passes the path of fw.dat, so the command
    // meets a file that is not there.
    if (!c.file.empty()) dir.Write("fw.dat", c.file);
    const CliResult run = Update(c.scenario, c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find(c.stdoutText), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << run.err;
}

// Fault lines with p=1 strike at every matching request, so retries cannot rescue the run and the
// failure message must appear. Code 0xC1 is the begin command and 0xC3 the CRC check of a range.
// In version_mismatch the versions are printed in hex: 1.04 is 104, or 68, and 1.05 is 105, or 69.
INSTANTIATE_TEST_SUITE_P(
    EveryOutcome, UpdateOutcomes,
    ::testing::Values(
        OutcomeCase{"wireless_success", "", Firmware(), {"--wireless", "--yes"}, 0,
                    "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, through the dongle.\nUpdate succeeded.\n", "done"},
        OutcomeCase{"betas_in_confirmation", "keyboard.version = 1.04 beta 2\n", Firmware(0x7A11, 3), {"--yes"},
                    0, "Firmware Version:  1.05 beta:3 and current is 1.04 beta:2 \nThis writes into the keyboard, on its USB cable.\n", "firmware 1.05 beta:3"},
        OutcomeCase{"cancelled_without_terminal", "", Firmware(), {}, 5,
                    "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\n", "pass --yes"},
        OutcomeCase{"not_supported", "", Firmware(0x7A99), {"--yes"}, 3,
                    "The firmware is not supported \nfilePid:7a99 \nfind pid:7a11 \nfind pid:7a17 \n",
                    "nothing was written"},
        OutcomeCase{"not_supported_only_dongle_attached", "keyboard.cable = no\nkeyboard.linked = no\n", Firmware(),
                    {"--yes"}, 3, "The firmware is not supported \nfilePid:7a11 \nfind pid:7a17 \n", ""},
        OutcomeCase{"keyboard_not_connected", "keyboard.linked = no\n", Firmware(), {"--wireless", "--yes"}, 3,
                    "键盘未连接\n", ""},
        OutcomeCase{"file_shorter_than_image", "", Truncated(28 + 5000), {"--yes"}, 4,
                    "image of 12288 bytes, but the file holds only 5028 bytes", "damaged"},
        OutcomeCase{"file_shorter_than_header", "", Truncated(10), {"--yes"}, 4, "shorter than its 28-byte header",
                    ""},
        OutcomeCase{"file_missing", "", {}, {"--yes"}, 4, "", "No such file or directory"},
        OutcomeCase{"begin_refused", "fault = bad_status p=1 code=0xC1\n", Firmware(), {"--yes"}, 1, "The device did not accept the start of the update.", ""},
        OutcomeCase{"erase_refused", "fault = refuse_erase p=1\n", Firmware(), {"--yes"}, 1,
                    "kept refusing to erase the block at 0x0", "update failed"},
        OutcomeCase{"chunk_refused_is_bounded", "fault = refuse_chunk p=1\n", Firmware(), {"--yes"}, 1,
                    "refused the data at 0x0 21 times in a row", "update failed"},
        OutcomeCase{"verify_failed", "fault = bad_status p=1 code=0xC3\n", Firmware(), {"--yes"}, 1, " crc error \n",
                    "update failed"},
        OutcomeCase{"version_mismatch", "keyboard.version_after_restart = 1.04\n", Firmware(), {"--yes"}, 1,
                    "Update failed: the device reports version 68, the file has 69.\n", "came back with firmware 1.04"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Takes the two ways a request ends before any write: a file for another product, then a good file
// with neither --yes nor a terminal to ask on.
TEST_F(UpdateCommand, CancelledOrRefusedRequestsNeverShowProgress)
{
    dir.Write("fw.dat", Firmware(0x7A99));
    EXPECT_EQ(Update("", {"--yes"}).err.find("progress"), std::string::npos);
    // Replaces the refused file under the same name, so that only the missing confirmation can
    // stop the second run.
    dir.Write("fw.dat", Firmware());
    EXPECT_EQ(Update("", {}).err.find("progress"), std::string::npos);
}

// Each run starts a new emulator; the state file alone carries the flash and the version from the
// first run to the second.
TEST_F(UpdateCommand, SecondRunFindsTheFlashedImageAndWritesNothing)
{
    dir.Write("fw.dat", Firmware());
    const std::string state = dir.Path("keyboard.state");
    // Each run traces to a file of its own, so the commands of the two runs can be counted apart.
    const auto updateTraced = [&](const std::string& trace) {
        return RunCli({"--emulate=" + dir.Write("test.scn", FastScenarioText()), "--emulator-state", state,
                       "--trace", dir.Path(trace), "update", dir.Path("fw.dat"), "--yes"});
    };
    // Asserted, since the second run proves nothing unless the first one really flashed the image.
    ASSERT_EQ(updateTraced("first.trace").status, 0);
    const CliResult second = updateTraced("second.trace");
    EXPECT_EQ(second.status, 0) << second.err;
    // The current version is now 1.05, read back from the state. An update with nothing to write
    // still counts as a success.
    EXPECT_EQ(second.out, "Firmware Version:  1.05 and current is 1.05 \nThis writes into the keyboard, on its USB cable.\nUpdate succeeded.\n");

    // Framed requests to the keyboard on its cable: 81 05, then the command code.
    const auto countCommands = [](const std::string& trace, const std::string& code) {
        std::istringstream lines(ReadText(trace));
        std::string stamp, direction, hex;
        int count = 0;
        // Reads three words per trace line. Searching from position 0 matches only at the start of
        // the report, so the same digits inside a payload are not counted. The code is
        // little-endian, so its low byte comes right after 8105.
        while (lines >> stamp >> direction >> hex)
            count += direction == "write" && hex.rfind("8105" + code, 0) == 0;
        return count;
    };
    // One erase for each of the three blocks, which shows that the first run found none of them
    // already in place.
    EXPECT_EQ(countCommands(dir.Path("first.trace"), "04"), 3);   // erases
    EXPECT_EQ(countCommands(dir.Path("second.trace"), "04"), 0);
    EXPECT_EQ(countCommands(dir.Path("second.trace"), "03"), 0);  // writes
    // Three blocks times two CRC requests. The first request finds the block equal, so its erase
    // and writes are skipped, but the verification still runs.
    EXPECT_EQ(countCommands(dir.Path("second.trace"), "c3"), 6);  // each block compared, then verified
}

TEST_F(UpdateCommand, OnATerminalTheConfirmationIsAskedAndTheBarDrawn)
{
    const std::string firmware = dir.Write("fw.dat", Firmware());
    const std::string scenario = "--emulate=" + dir.Write("test.scn", FastScenarioText());

    // Without --yes the question has to be asked. The answer is typed at the terminal, and both
    // the question and the bar are looked for in `out`, whereas plain runs print progress lines to
    // stderr.
    const CliResult yes = RunCliOnTerminal({scenario, "update", firmware}, "y\n");
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_NE(yes.out.find("Update now? [y/N]"), std::string::npos) << yes.out;
    EXPECT_NE(yes.out.find("[########################################] 100%"), std::string::npos) << yes.out;

    // Declining gives the same status 5 as having no terminal to ask on.
    const CliResult no = RunCliOnTerminal({scenario, "update", firmware}, "n\n");
    EXPECT_EQ(no.status, 5) << no.out;
    EXPECT_EQ(no.out.find("100%"), std::string::npos) << no.out;
}

}  // namespace
