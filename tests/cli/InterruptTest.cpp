// Ctrl+C while corvane-fw writes the firmware: the first only warns, a
// second soon after ends the run; SIGTERM ends it at once, as it always did.
#include <gtest/gtest.h>

#include <ostream>
#include <signal.h>

#include "tests/cli/CliRunner.h"

namespace {

const char* const Warning = "To stop the update, press Ctrl+C again within 5 seconds.";

struct InterruptCase {
    const char* name;
    std::vector<int> signals;  // sent once the writing has begun
    int status;                // -1: ended by `endedBy`
    int endedBy;
    int warnings;
};

void PrintTo(const InterruptCase& c, std::ostream* out) { *out << c.name; }

class Interrupt : public ::testing::TestWithParam<InterruptCase> {};

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST_P(Interrupt, DuringWriting)
{
    const InterruptCase& c = GetParam();
    TempDir dir;
    // Reports in 4 emulated ms frames: sixteen blocks take a while to write.
    const std::string scenario = dir.Write("slow.scn", "time.scale = 0.05\nlatency.report_us = 4000\nseed = 7\n");
    const std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(16 * 4096)));

    const CliResult run = RunCliSignalling({"--emulate=" + scenario, "update", firmware, "--yes"},
                                           {{"LANG", "en_US.UTF-8"}}, "progress", c.signals);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.signal, c.endedBy) << run.err;
    EXPECT_EQ(Count(run.err, Warning), static_cast<std::size_t>(c.warnings)) << run.err;
    if (c.status == 0) {
        EXPECT_NE(run.err.find("progress 100%"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupt,
    ::testing::Values(InterruptCase{"OneCtrlCWarnsAndTheUpdateGoesOn", {SIGINT}, 0, 0, 1},
                      InterruptCase{"ASecondCtrlCSoonAfterEndsIt", {SIGINT, SIGINT}, -1, SIGINT, 1},
                      InterruptCase{"SigtermEndsItAtOnce", {SIGTERM}, -1, SIGTERM, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// With --all, Ctrl+C is asked once for all the devices being written: one
// warning, and every update goes on to its end; a second ends them all.
TEST(InterruptAll, OneQuestionForEveryDevice)
{
    TempDir dir;
    const std::string scenario = dir.Write("slow.scn", "time.scale = 0.05\nlatency.report_us = 4000\nseed = 7\n"
                                                       "dongle.cable = no\nlink = next\nlink = next\n");
    const std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(16 * 4096)));
    const std::vector<std::string> args{"--emulate=" + scenario, "update", firmware, "--yes", "--all", "--no-record"};

    const CliResult once = RunCliSignalling(args, {{"LANG", "en_US.UTF-8"}}, "progress", {SIGINT});
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_EQ(Count(once.err, Warning), 1u) << once.err;
    EXPECT_EQ(Count(once.out, "done: the device now runs firmware 1.05\n"), 3u) << once.out;

    const CliResult twice = RunCliSignalling(args, {{"LANG", "en_US.UTF-8"}}, "progress", {SIGINT, SIGINT});
    EXPECT_EQ(twice.signal, SIGINT) << twice.err;
    EXPECT_EQ(Count(twice.err, Warning), 1u) << twice.err;
}

}  // namespace
