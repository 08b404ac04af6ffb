// corvane-fw list on the emulated keyboard and dongle.
#include <gtest/gtest.h>

#include "tests/cli/CliRunner.h"

namespace {

// Writes emulator scenarios, runs `list` on them in a new process for each command, and compares
// the exit status and the output, as text and as JSON. A TempDir in the test holds the scenario
// and must outlive the runs that read it. The table's cases compare the whole of stdout, so a
// changed space or key order fails them. The tests after it cover devices that may not be opened,
// the choice of the emulator by environment variable, and several devices at once.
struct ListCase {
    // Becomes part of the test's name through the lambda at the end of the suite, so it must be
    // unique and keep to letters, digits and underscores.
    const char* name;
    // Lines added after the fast timing ones; each needs its own newline, or two settings would
    // run together.
    const char* scenario;
    // Expected of the text run and the JSON run alike: the output format must not change the exit
    // status.
    int status;
    const char* text;
    const char* json;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ListCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ListCommand : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListCommand, ShowsWhatIsAttachedAsTextAndJson)
{
    const ListCase& c = GetParam();
    TempDir dir;
    // Both runs below read this one file, so the text and the JSON describe the same devices.
    const std::string emulate = "--emulate=" + dir.Write("test.scn", FastScenarioText(c.scenario));
    const CliResult text = RunCli({emulate, "list"});
    EXPECT_EQ(text.status, c.status) << text.err;
    EXPECT_EQ(text.out, c.text);
    const CliResult json = RunCli({"list", "--json", emulate});  // device options may follow the command
    EXPECT_EQ(json.status, c.status);
    EXPECT_EQ(json.out, c.json);
}

// One device is enough for status 0: with the keyboard's cable out and the dongle in, the run
// still succeeds, and 3 is left for nothing found. The dongle keeps address 1-2 although 1-1 is
// empty. A beta of zero is left out of the text but written in JSON: "firmware 2.10" there is
// "version": "2.10", "beta": 0 here.
INSTANTIATE_TEST_SUITE_P(
    Setups, ListCommand,
    ::testing::Values(
        ListCase{"both_linked", "keyboard.version = 1.04 beta 2\ndongle.version = 2.10\n", 0,
                 "keyboard  4b3d:7a11  firmware 1.04 beta:2\n"
                 "dongle    4b3d:7a17  firmware 2.10, keyboard linked with firmware 1.04 beta:2\n",
                 "{\"keyboard\": {\"found\": true, \"version\": \"1.04\", \"beta\": 2}, "
                 "\"dongle\": {\"found\": true, \"version\": \"2.10\", \"beta\": 0, \"keyboardLinked\": true, "
                 "\"keyboard\": {\"version\": \"1.04\", \"beta\": 2}}, \"devices\": ["
                 "{\"product\": \"keyboard\", \"address\": \"1-1\", \"version\": \"1.04\", \"beta\": 2}, "
                 "{\"product\": \"dongle\", \"address\": \"1-2\", \"version\": \"2.10\", \"beta\": 0, "
                 "\"keyboardLinked\": true, \"keyboard\": {\"version\": \"1.04\", \"beta\": 2}}]}\n"},
        ListCase{"dongle_only_unlinked", "keyboard.cable = no\nkeyboard.linked = no\n", 0,
                 "keyboard  4b3d:7a11  not found\n"
                 "dongle    4b3d:7a17  firmware 1.00, no keyboard linked\n",
                 "{\"keyboard\": {\"found\": false}, "
                 "\"dongle\": {\"found\": true, \"version\": \"1.00\", \"beta\": 0, \"keyboardLinked\": false}, "
                 "\"devices\": [{\"product\": \"dongle\", \"address\": \"1-2\", \"version\": \"1.00\", \"beta\": 0, "
                 "\"keyboardLinked\": false}]}\n"},
        ListCase{"nothing_attached", "keyboard.cable = no\ndongle.cable = no\n", 3,
                 "keyboard  4b3d:7a11  not found\ndongle    4b3d:7a17  not found\n",
                 "{\"keyboard\": {\"found\": false}, \"dongle\": {\"found\": false}, \"devices\": []}\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A device that is attached but closed to this user must be told apart from a missing one in the
// text, the JSON and the error of an update, though the exit status is 3, as for nothing attached.
TEST(ListCommandPermissions, ADeviceThisUserMayNotOpenIsExplained)
{
    TempDir dir;
    const std::string emulate =
        "--emulate=" + dir.Write("test.scn", FastScenarioText("keyboard.permission_denied = yes\ndongle.cable = no\n"));
    const CliResult list = RunCli({emulate, "list"});
    EXPECT_EQ(list.status, 3);
    // There, not absent: and standard error names it.
    EXPECT_EQ(list.out, "keyboard  4b3d:7a11  cannot be opened\ndongle    4b3d:7a17  not found\n");
    EXPECT_NE(list.err.find("A Corvane device is attached (emu/4b3d-7a11/mi_02), but this user may not open it."),
              std::string::npos)
        << list.err;
    // "found" stays false for a closed device, and "cannotBeOpened" carries the difference. Its
    // entry in "devices" has an address but no version.
    const CliResult json = RunCli({emulate, "list", "--json"});
    EXPECT_EQ(json.out, "{\"keyboard\": {\"found\": false, \"cannotBeOpened\": true}, \"dongle\": {\"found\": false}, "
                        "\"devices\": [{\"product\": \"keyboard\", \"address\": \"1-1\", \"cannotBeOpened\": true}]}\n");

    // A file that fits this keyboard: product 0x7A11, and version 105, which is 1.05, above the
    // default 1.00. The permission is thus what stops the update, and the error has to say so.
    const std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(100)));
    const CliResult update = RunCli({emulate, "update", firmware, "--yes"});
    EXPECT_EQ(update.status, 3);
    EXPECT_NE(update.err.find("may not open it"), std::string::npos) << update.err;
}

// Every device that cannot be opened is named, each on a line of its own.
TEST(ListCommandPermissions, EveryDeviceThatCannotBeOpenedIsNamed)
{
    TempDir dir;
    const std::string emulate = "--emulate=" + dir.Write("test.scn", FastScenarioText("keyboard.permission_denied = "
                                                                                      "yes\ndongle.permission_denied = yes\n"));
    const CliResult list = RunCli({emulate, "list"});
    EXPECT_EQ(list.status, 3);
    EXPECT_EQ(list.out, "keyboard  4b3d:7a11  cannot be opened\ndongle    4b3d:7a17  cannot be opened\n");
    // The two paths differ in the product id alone, 7a11 against 7a17, so each search can be met
    // by its own device's message and not by the other's.
    EXPECT_NE(list.err.find("(emu/4b3d-7a11/mi_02)"), std::string::npos) << list.err;
    EXPECT_NE(list.err.find("(emu/4b3d-7a17/mi_02)"), std::string::npos) << list.err;
}

// No --emulate here: the variable alone selects the emulator, and with no scenario given the
// keyboard runs the default 1.00. RunCli clears the caller's CORVANE_* first, so this value is the
// one that counts.
TEST(ListCommandEnvironment, CorvaneHidEmulatorSelectsTheEmulator)
{
    const CliResult run = RunCli({"list"}, {{"CORVANE_HID", "emulator"}});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match at the start alone, so this checks that the output begins
    // with the keyboard's line.
    EXPECT_EQ(run.out.rfind("keyboard  4b3d:7a11  firmware 1.00\n", 0), 0u) << run.out;
}

// Three keyboards and two dongles on links of their own: every one listed in
// enumeration order with its address, a serial where it has one, and what
// each runs; a lone dongle's keyboard comes through its radio.
TEST(ListCommandManyDevices, EveryDeviceHasALineWithItsAddress)
{
    TempDir dir;
    // "link = next" starts another keyboard and dongle pair, and the lines after it belong to that
    // pair. Default addresses go on by two for each link even where a cable is out: 1-1 and 1-2,
    // then 1-3 and 1-4, so the third link's dongle is at 1-6 and the fourth's keyboard at 1-7. The
    // second keyboard's own port, 1-4.2, replaces its default.
    const std::string emulate = "--emulate=" + dir.Write("test.scn", FastScenarioText(
                                                                          "keyboard.serial = KB-0001\n"
                                                                          "link = next\n"
                                                                          "keyboard.version = 1.04\n"
                                                                          "keyboard.port = 1-4.2\n"
                                                                          "dongle.cable = no\n"
                                                                          "link = next\n"
                                                                          "keyboard.cable = no\n"
                                                                          "keyboard.version = 1.07\n"
                                                                          "dongle.version = 2.00\n"
                                                                          "dongle.serial = DG\x1b[2J\n"
                                                                          "link = next\n"
                                                                          "dongle.cable = no\n"));
    const CliResult list = RunCli({emulate, "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    // The third link's keyboard has no cable and so no line of its own; its 1.07 shows through the
    // dongle. The escape byte in that dongle's serial is printed as "?", so the serial cannot
    // clear the user's terminal.
    EXPECT_EQ(list.out,
              "keyboard  4b3d:7a11  1-1  serial KB-0001  firmware 1.00\n"
              "dongle    4b3d:7a17  1-2  firmware 1.00, keyboard linked with firmware 1.00\n"
              "keyboard  4b3d:7a11  1-4.2  firmware 1.04\n"
              "dongle    4b3d:7a17  1-6  serial DG?[2J  firmware 2.00, keyboard linked with firmware 1.07\n"
              "keyboard  4b3d:7a11  1-7  firmware 1.00\n");
    const CliResult json = RunCli({emulate, "list", "--json"});
    EXPECT_NE(json.out.find("\"devices\": [{\"product\": \"keyboard\", \"address\": \"1-1\", \"serial\": \"KB-0001\", "
                            "\"version\": \"1.00\", \"beta\": 0}, "),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"product\": \"keyboard\", \"address\": \"1-4.2\", \"version\": \"1.04\", \"beta\": 0}, "
                            "{\"product\": \"dongle\", \"address\": \"1-6\", \"serial\": \"DG\\u001b[2J\", "),
              std::string::npos)
        << json.out;
    // The first of each stays where scripts have read it.
    EXPECT_EQ(json.out.rfind("{\"keyboard\": {\"found\": true, \"version\": \"1.00\", \"beta\": 0}, ", 0), 0u) << json.out;
}

}  // namespace
