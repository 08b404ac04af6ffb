// A cable pulled during `corvane-fw update`, on the emulator: said at once
// on a line of its own, waited for, and the update goes on; the record
// shows the pull and the return, and replays.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/cli/CliRunner.h"

namespace {

constexpr std::size_t ThreeBlocks = 3 * 4096;

// A record as text, whether it was written compressed or not.
std::string RecordText(const std::string& path)
{
    std::string text;
    if (FILE* pipe = ::popen(("zcat -f '" + path + "'").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

struct PullCase {
    const char* name;
    const char* lang;
    std::uint32_t pid;
    const char* scenario;
    int status;
    const char* notice;   // the line on stderr
    const char* lastOut;  // how stdout ends
    bool replays;         // false: the run ended when a wait's time ran out, which a replay counts in pauses only
};

void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class PulledCable : public ::testing::TestWithParam<PullCase> {};

TEST_P(PulledCable, IsToldAtOnceAndWaitedFor)
{
    const PullCase& c = GetParam();
    TempDir dir;
    const std::string firmware = dir.Write("fw.dat", FirmwareFile(105, 0, c.pid, SampleImage(ThreeBlocks)));
    std::map<std::string, std::string> env{{"XDG_STATE_HOME", dir.Path("state")}};
    if (*c.lang != '\0') env["LANG"] = c.lang;
    const CliResult run =
        RunCli({"--emulate=" + dir.Write("test.scn", FastScenarioText(c.scenario)), "update", firmware, "--yes"}, env);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(std::string("\n") + c.notice + "\n"), std::string::npos) << run.err;
    const std::string end = c.lastOut;
    ASSERT_GE(run.out.size(), end.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end) << run.out;

    // The record holds the calls that found the device gone, then the looks
    // until it was back; and today's tool replays it.
    const std::string record = dir.Path("pulled.record");
    ASSERT_EQ(RunCli({"history", "--export", record}, env).status, 0);
    const std::string text = RecordText(record);
    const auto pulled = text.find(" gone ");
    ASSERT_NE(pulled, std::string::npos) << text;
    EXPECT_NE(text.find(" list ", pulled), std::string::npos);
    if (!c.replays) return;
    EXPECT_NE(text.find(" open ", pulled), std::string::npos);  // it was back
    const CliResult replay = RunCli({"replay", record}, env);
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulledCable,
    ::testing::Values(
        PullCase{"Keyboard", "", 0x7A11, "fault = unplug device=keyboard at=100 back=3000\n", 0,
                 "The keyboard was unplugged during the update. Plug it in again: the update goes on.",
                 "Update succeeded.\n", true},
        PullCase{"KeyboardInChinese", "zh_CN.UTF-8", 0x7A11, "fault = unplug device=keyboard at=100 back=3000\n", 0,
                 "键盘在更新过程中被拔出。请重新插入：更新将继续。", " 更新成功 \n", true},
        PullCase{"Dongle", "", 0x7A17, "fault = unplug device=dongle at=100 back=3000\n", 0,
                 "The dongle was unplugged during the update. Plug it in again: the update goes on.",
                 "Update succeeded.\n", true},
        PullCase{"DongleInChinese", "zh_CN.UTF-8", 0x7A17, "fault = unplug device=dongle at=100 back=3000\n", 0,
                 "接收器在更新过程中被拔出。请重新插入：更新将继续。", " 更新成功 \n", true},
        // Ten emulated minutes: the update ends, and says the keyboard may need it again.
        PullCase{"KeyboardNotBack", "", 0x7A11,
                 "fault = unplug device=keyboard at=100 back=700000\ntime.scale = 0.0005\n", 1,
                 "The keyboard was unplugged during the update. Plug it in again: the update goes on.",
                 "The keyboard was not plugged in again within 10 minutes. The update was stopped: the keyboard may "
                 "not work until the update is run again.\n",
                 false}),
    [](const ::testing::TestParamInfo<PullCase>& pulled) { return std::string(pulled.param.name); });

}  // namespace
