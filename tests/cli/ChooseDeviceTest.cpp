// `update --device` and several devices the file is for: the one named is
// written and no other; when the command line does not say which, nothing
// is; and a device another update is writing into is refused.
#include <gtest/gtest.h>

#include <memory>

#include "system/DeviceLock.h"
#include "tests/cli/CliRunner.h"

namespace {

constexpr std::size_t TwoBlocks = 2 * 4096;

// Keyboards at 1-1 and 1-3 (1.00 and 1.04), dongles at 1-2 and 1-6, each
// dongle with its own linked keyboard.
const char* const TwoOfEach =
    "link = next\n"
    "keyboard.version = 1.04\n"
    "dongle.cable = no\n"
    "link = next\n"
    "keyboard.cable = no\n"
    "keyboard.version = 1.07\n"
    "dongle.version = 2.00\n";

const char* const AttachedList =
    "Attached:\n"
    "keyboard  4b3d:7a11  1-1  firmware 1.00\n"
    "dongle    4b3d:7a17  1-2  firmware 1.00, keyboard linked with firmware 1.00\n"
    "keyboard  4b3d:7a11  1-3  firmware 1.04\n"
    "dongle    4b3d:7a17  1-6  firmware 2.00, keyboard linked with firmware 1.07\n";

struct Bench {
    TempDir dir;
    std::string scenario = "--emulate=" + dir.Write("test.scn", FastScenarioText(TwoOfEach));
    std::string state = dir.Path("state.emu");  // the first link's devices, kept between runs
    std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(TwoBlocks)));

    CliResult Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {scenario, "--emulator-state", state});
        return RunCli(args, {{"XDG_STATE_HOME", dir.Path("xdg")}});
    }
    // The first link's keyboard, as the kept state tells: untouched or written.
    std::string FirstKeyboard() const
    {
        const std::string out = Run({"list"}).out;
        return out.substr(0, out.find('\n'));
    }
};

struct StopCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* error;  // the start of stderr
    bool listsAttached;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class UnclearDevice : public ::testing::TestWithParam<StopCase> {};

TEST_P(UnclearDevice, StopsBeforeAnythingIsWritten)
{
    const StopCase& c = GetParam();
    Bench bench;
    std::vector<std::string> args{"update", bench.firmware, "--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliResult run = bench.Run(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");  // no confirmation, no message of the dialog
    EXPECT_EQ(run.err.rfind(std::string("corvane-fw: ") + c.error, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find(AttachedList) != std::string::npos, c.listsAttached) << run.err;
    EXPECT_EQ(bench.FirstKeyboard(), "keyboard  4b3d:7a11  1-1  firmware 1.00");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnclearDevice,
    ::testing::Values(
        StopCase{"two_keyboards_no_device", {}, 3,
                 "2 keyboards the file is for are attached: name one with --device ADDRESS, or update every one "
                 "with --all; nothing was written\n",
                 true},
        StopCase{"two_dongles_no_device", {"--wireless"}, 3,
                 "2 keyboards through their dongles the file is for are attached", true},
        StopCase{"nothing_at_the_address", {"--device", "1-9"}, 3,
                 "no keyboard the file is for is attached at 1-9; nothing was written\n", true},
        // A dongle's address names no keyboard on its cable.
        StopCase{"a_dongle_for_a_keyboard_file", {"--device", "1-2"}, 3,
                 "no keyboard the file is for is attached at 1-2", true},
        StopCase{"malformed_port_path", {"--device", "1-4..2"}, 2, "--device 1-4..2: not a device address", false},
        StopCase{"port_zero", {"--device", "1-0"}, 2, "--device 1-0: not a device address", false},
        StopCase{"empty_address", {"--device="}, 2, "--device : not a device address", false},
        StopCase{"blank_in_address", {"--device", "1-1 1-3"}, 2, "--device 1-1 1-3: not a device address", false},
        StopCase{"device_and_all", {"--device", "1-3", "--all"}, 2,
                 "--device and --all cannot be given together", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The device named is written, the other keyboard not; the result names it.
TEST(ChosenDevice, OnlyTheOneNamedIsWritten)
{
    Bench bench;
    const CliResult second = bench.Run({"update", bench.firmware, "--yes", "--device", "1-3"});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("Update succeeded.\n"), std::string::npos) << second.out;
    EXPECT_NE(second.err.find("corvane-fw: 1-3: done: the device now runs firmware 1.05\n"), std::string::npos)
        << second.err;
    EXPECT_EQ(bench.FirstKeyboard(), "keyboard  4b3d:7a11  1-1  firmware 1.00");
    const std::string history = bench.Run({"history"}).out;
    EXPECT_NE(history.find("succeeded  (fw.dat 1.05)  at 1-3\n"), std::string::npos) << history;

    const CliResult first = bench.Run({"update", bench.firmware, "--yes", "--device", "1-1"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(bench.FirstKeyboard(), "keyboard  4b3d:7a11  1-1  firmware 1.05");
}

// --wireless --device names the dongle: its own linked keyboard is written.
TEST(ChosenDevice, ADonglesOwnKeyboardThroughIt)
{
    Bench bench;
    const CliResult run = bench.Run({"update", bench.firmware, "--yes", "--wireless", "--device", "1-6"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1-6: done"), std::string::npos) << run.err;
    EXPECT_EQ(bench.Run({"list"}).out.find("1-2  firmware 1.00, keyboard linked with firmware 1.00\n") !=
                  std::string::npos,
              true);
}

// One keyboard the file is for: everything as it has always been, no address.
TEST(ChosenDevice, OneMatchIsUpdatedAsAlways)
{
    TempDir dir;
    const std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(TwoBlocks)));
    const std::string scenario = "--emulate=" + dir.Write("one.scn", FastScenarioText());
    const CliResult plain = RunCli({scenario, "update", firmware, "--yes"}, {{"XDG_STATE_HOME", dir.Path("x")}});
    const CliResult named =
        RunCli({scenario, "update", firmware, "--yes", "--device", "1-1"}, {{"XDG_STATE_HOME", dir.Path("y")}});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, plain.out);
    EXPECT_EQ(named.err, plain.err);
    EXPECT_NE(plain.err.find("corvane-fw: done: the device now runs firmware 1.05\n"), std::string::npos) << plain.err;
    // Its record names no address: there was one device.
    EXPECT_EQ(RunCli({"history"}, {{"XDG_STATE_HOME", dir.Path("y")}}).out.find("  at "), std::string::npos);
}

// Another process holds the device's lock (here the test itself, as another
// copy of the tool would): the update is refused, nothing written.
TEST(ChosenDevice, ADeviceAnotherUpdateIsWritingIntoIsRefused)
{
    Bench bench;
    std::unique_ptr<DeviceLock> held;
    ASSERT_EQ(TakeDeviceLock("emulated:" + bench.state + ":1-1", held), DeviceLockResult::Taken);
    const CliResult run = bench.Run({"update", bench.firmware, "--yes", "--device", "1-1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "corvane-fw: another update is writing into the keyboard at 1-1; nothing was written by this "
                       "one. Wait for it to end, then try again\n");
    EXPECT_EQ(run.out, "");
    // The other keyboard is free.
    EXPECT_EQ(bench.Run({"update", bench.firmware, "--yes", "--device", "1-3"}).status, 0);
    held.reset();
    EXPECT_EQ(bench.FirstKeyboard(), "keyboard  4b3d:7a11  1-1  firmware 1.00");
    EXPECT_EQ(bench.Run({"update", bench.firmware, "--yes", "--device", "1-1"}).status, 0);
    EXPECT_EQ(bench.FirstKeyboard(), "keyboard  4b3d:7a11  1-1  firmware 1.05");
}

}  // namespace
