// `update --all`: every device the file is for at once, each with its own
// progress, messages, record and result, and a table at the end.
#include <gtest/gtest.h>

#include <memory>

#include "system/DeviceLock.h"
#include "tests/cli/CliRunner.h"

namespace {

// Three blocks of 4096 bytes, 12288 in all, so that one block done out of three gives the
// "progress 33%" line the first test looks for.
constexpr std::size_t ThreeBlocks = 3 * 4096;

// Keyboards at 1-1 (1.00), 1-3 (1.04) and 1-5 (1.00); the one at 1-5
// refuses every chunk from its 5th request on. Dongles at 1-2 and 1-6.
const char* const ThreeKeyboards =
    "link = next\n"
    "keyboard.version = 1.04\n"
    "dongle.cable = no\n"
    "link = next\n"
    "dongle.cable = no\n"
    "fault = refuse_chunk device=keyboard at=5 count=1000\n";

// One emulated bus with its own firmware file, state and history. The members are initialised in
// the order they are declared, and scenario, state and firmware all take paths from dir, so dir
// has to stay first.
struct Rig {
    TempDir dir;
    std::string scenario;
    // Passed to each run, so what one command writes into the emulated devices is seen by the
    // next: a `list` after an update shows the versions the update left behind.
    std::string state = dir.Path("state.emu");
    std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(ThreeBlocks)));

    explicit Rig(const char* links) : scenario("--emulate=" + dir.Write("test.scn", FastScenarioText(links))) {}

    CliResult Cli(std::vector<std::string> args) const
    {
        // The two emulator options go in front of the subcommand. args is a by-value copy, so the
        // caller's list is not changed.
        args.insert(args.begin(), {scenario, "--emulator-state", state});
        return RunCli(args, {{"XDG_STATE_HOME", dir.Path("xdg")}});
    }
};

// Counts the places where the text occurs. The search resumes one character after each hit, so
// overlapping hits count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(UpdateAll, EveryKeyboardAtOnceAndOnesFailureStopsNoOther)
{
    const Rig run(ThreeKeyboards);
    const CliResult all = run.Cli({"update", run.firmware, "--all", "--yes"});
    EXPECT_EQ(all.status, 1) << all.err;
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    // The same form is used for the other headings and for `list`.
    EXPECT_EQ(all.out.rfind("This writes into 3 keyboards on their USB cables: 1-1, 1-3, 1-5.\n", 0), 0u) << all.out;
    // Each device's messages and progress lines carry its address.
    EXPECT_NE(all.out.find("1-3: Firmware Version:  1.05 and current is 1.04 \n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("1-1: Update succeeded.\n"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("1-3: Update succeeded.\n"), std::string::npos) << all.out;
    // The fault refuses 1000 requests, far more than the 21 in a row at which the update gives up,
    // so this keyboard cannot recover by retrying.
    EXPECT_NE(all.out.find("1-5: The device refused the data at 0x0 21 times in a row. The update was stopped.\n"),
              std::string::npos)
        << all.out;
    EXPECT_EQ(Count(all.out, "Update succeeded."), 2u);
    for (const char* address : {"1-1", "1-3"})
        EXPECT_NE(all.err.find(std::string(address) + ": progress 33% Writing: do not unplug the keyboard\n"),
                  std::string::npos)
            << address << "\n" << all.err;
    // The failed keyboard has "-" under "after", where the others show the version they now run.
    // The whole run still exits with 1 although two of three succeeded.
    const std::string table =
        "device      before       after        outcome\n"
        "1-1         1.00         1.05         done: the device now runs firmware 1.05\n"
        "1-3         1.04         1.05         done: the device now runs firmware 1.05\n"
        "1-5         1.00         -            update failed: see the message above\n";
    // Without this check, output shorter than the table would make the unsigned subtraction below
    // wrap round, and substr would throw instead of the test failing with a message.
    ASSERT_GE(all.out.size(), table.size());
    EXPECT_EQ(all.out.substr(all.out.size() - table.size()), table);
    // A record per device.
    const CliResult history = run.Cli({"history"});
    // The text stops at "1.0" so that it matches the records of keyboards that started at 1.00 and
    // at 1.04 alike.
    EXPECT_EQ(Count(history.out, "keyboard 4b3d:7a11  wired  1.0"), 3u) << history.out;
    EXPECT_EQ(Count(history.out, "succeeded"), 2u) << history.out;
    EXPECT_EQ(Count(history.out, "chunk-refused"), 1u) << history.out;
    // Each record names its device.
    for (const char* address : {"1-1", "1-3", "1-5"})
        EXPECT_EQ(Count(history.out, std::string("  at ") + address + "\n"), 1u) << address << "\n" << history.out;
    EXPECT_NE(run.Cli({"history", "--json"}).out.find("\"address\": \"1-5\""), std::string::npos);
    // A record with its address is read back and replays.
    const std::string exported = run.dir.Path("one.record");
    // An assertion, since the replay below has nothing to read if the export failed.
    ASSERT_EQ(run.Cli({"history", "--export", exported, "1"}).status, 0);
    const CliResult replay = run.Cli({"replay", exported});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
}

TEST(UpdateAll, EveryDonglesOwnKeyboardThroughIt)
{
    // The second keyboard has no cable, so only its dongle at 1-4 leads to it. It starts at 1.07,
    // above the file's 1.05, and the table below expects it to end at 1.05: a newer version on the
    // device does not stop the update.
    const Rig run("link = next\n"
                  "keyboard.cable = no\n"
                  "keyboard.version = 1.07\n");
    const CliResult all = run.Cli({"update", run.firmware, "--all", "--yes", "--wireless"});
    EXPECT_EQ(all.status, 0) << all.out << all.err;
    EXPECT_EQ(all.out.rfind("This writes into 2 keyboards through their dongles: 1-2, 1-4.\n", 0), 0u) << all.out;
    EXPECT_NE(all.out.find("1-2         1.00         1.05         done"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("1-4         1.07         1.05         done"), std::string::npos) << all.out;
    // Asks the emulated bus itself in a new run, so the result does not rest on the update's own
    // report alone.
    EXPECT_NE(run.Cli({"list"}).out.find("1-2  firmware 1.00, keyboard linked with firmware 1.05\n"), std::string::npos);
}

// Answered no, or no one there to answer: nothing is written into any.
TEST(UpdateAll, WithoutYesAndNoTerminalNothingIsWritten)
{
    const Rig run(ThreeKeyboards);
    const CliResult all = run.Cli({"update", run.firmware, "--all"});
    EXPECT_EQ(all.status, 5);
    // The whole output is compared: the heading is printed before the answer is needed, and no
    // device message or table follows it.
    EXPECT_EQ(all.out, "This writes into 3 keyboards on their USB cables: 1-1, 1-3, 1-5.\n");
    EXPECT_EQ(run.Cli({"list"}).out.rfind("keyboard  4b3d:7a11  1-1  firmware 1.00\n", 0), 0u);
}

// A device another copy of the tool writes into is left to it; the rest go on.
TEST(UpdateAll, ADeviceAnotherUpdateHoldsIsLeftAlone)
{
    const Rig run("link = next\n"
                  "dongle.cable = no\n");
    std::unique_ptr<DeviceLock> held;
    // The test process itself plays the other copy. The lock's name has to be the one the tool
    // uses for this emulated device, built from the state file's path and the address. held lives
    // to the end of the test, so the lock covers both runs below.
    ASSERT_EQ(TakeDeviceLock("emulated:" + run.state + ":1-1", held), DeviceLockResult::Taken);
    const CliResult all = run.Cli({"update", run.firmware, "--all", "--yes"});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.out.find("1-1         1.00         -            another update is writing into it; nothing was "
                           "written by this one\n"),
              std::string::npos)
        << all.out;
    EXPECT_NE(all.out.find("1-3         1.00         1.05         done"), std::string::npos) << all.out;
    // With the colon and space this matches only a message line of that device; the heading has
    // "1-1," and the table "1-1" followed by spaces.
    EXPECT_EQ(all.out.find("1-1: "), std::string::npos) << all.out;
    EXPECT_EQ(run.Cli({"list"}).out.rfind("keyboard  4b3d:7a11  1-1  firmware 1.00\n", 0), 0u);
}

}  // namespace
