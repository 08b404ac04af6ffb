// --trace, --help, --version and wrong usage.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/cli/CliRunner.h"

namespace {

// The firmware's file name would stand out if it got into the trace, since every line has to match
// the pattern as a whole.
TEST(Trace, HoldsOnlyTimesDirectionsAndWholeReports)
{
    TempDir dir;
    const std::string firmware = dir.Write("secret-name.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(5000)));
    const std::string trace = dir.Path("trace.txt");
    const CliResult run = RunCli({"--emulate=" + dir.Write("test.scn", FastScenarioText()), "update", firmware,
                                  "--yes", "--trace", trace});
    ASSERT_EQ(run.status, 0) << run.err;

    // 128 hex digits are one whole 64-byte report. regex_match needs the entire line to fit, so a
    // shortened report or any added text fails.
    const std::regex line("[0-9]+\\.[0-9]{6} (write|read) [0-9a-f]{128}");
    std::istringstream lines(ReadText(trace));
    std::string text;
    int writes = 0;
    int reads = 0;
    while (std::getline(lines, text)) {
        EXPECT_TRUE(std::regex_match(text, line)) << text;
        // The comparison yields 0 or 1, so each line adds at most one to the count.
        writes += text.find(" write ") != std::string::npos;
        reads += text.find(" read ") != std::string::npos;
    }
    EXPECT_GT(writes, 100);  // two blocks: 109 chunks alone
    EXPECT_GT(reads, 100);
}

// Runs without --trace, so the file can only come from the CORVANE_TRACE variable.
TEST(Trace, TheEnvironmentAsksForOneToo)
{
    TempDir dir;
    const std::string trace = dir.Path("env.trace");
    ASSERT_EQ(RunCli({"--emulate", "list"}, {{"CORVANE_TRACE", trace}}).status, 0);
    // The first blank in the file ends the first line's time. Finding the write at that same
    // position shows that it belongs to the first line and not to a later one.
    EXPECT_EQ(ReadText(trace).find(" write 81050021"), ReadText(trace).find(' '));  // the version query first
}

// Both texts are fragments to look for, not the whole output, so the help can grow without
// touching the table.
struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char* stdoutText;
    const char* stderrText;
};

TEST(Usage, HelpVersionAndMistakes)
{
    // Help and version answer on standard output with status 0, and mistakes explain themselves on
    // standard error with status 2. A scenario file that cannot be opened counts as a mistake in
    // usage too.
    const std::vector<UsageCase> cases{
        {{"--help"}, 0, "5  cancelled", ""},
        {{"update", "--help"}, 0, "usage: corvane-fw update FILE [--wireless] [--yes]", ""},
        {{"pack", "-h"}, 0, "--force", ""},
        {{"--version"}, 0, "corvane-fw 1.", ""},
        {{}, 2, "", "no command given"},
        {{"flash", "x.dat"}, 2, "", "unknown command flash"},
        {{"update"}, 2, "", "usage: corvane-fw update"},
        {{"update", "a.dat", "b.dat"}, 2, "", "unexpected argument b.dat"},
        {{"list", "--colour"}, 2, "", "unknown option --colour"},
        {{"--emulator-state", "s", "list"}, 2, "", "needs --emulate"},
        {{"--emulate=/nonexistent.scn", "list"}, 2, "", "scenario /nonexistent.scn"},
    };
    for (const UsageCase& c : cases) {
        const CliResult run = RunCli(c.args);
        const std::string args = testing::PrintToString(c.args);
        EXPECT_EQ(run.status, c.status) << args << run.err;
        EXPECT_NE(run.out.find(c.stdoutText), std::string::npos) << args << run.out;
        EXPECT_NE(run.err.find(c.stderrText), std::string::npos) << args << run.err;
    }
}

}  // namespace
