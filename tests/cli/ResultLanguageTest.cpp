// The result of an update in the user's language: English unless the UI
// language is Simplified Chinese, with the JSON history the same in both,
// and records made when the result was shown in Chinese only still replay.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/CliRunner.h"

namespace {

class ResultLanguage : public ::testing::Test {
protected:
    CliResult Run(std::vector<std::string> args, const std::string& lang = "")
    {
        std::map<std::string, std::string> env{{"XDG_STATE_HOME", dir.Path("state")}};
        if (!lang.empty()) env["LANG"] = lang;
        return RunCli(args, env);
    }
    CliResult Update(const std::string& scenarioExtra, const std::string& lang)
    {
        return Run({"--emulate=" + dir.Write("test.scn", FastScenarioText(scenarioExtra)), "update", dir.Path("fw.dat"),
                    "--yes"},
                   lang);
    }
    void SetUp() override { dir.Write("fw.dat", FirmwareFile(105, 0, 0x7A11, SampleImage(4096))); }

    TempDir dir;
};

TEST_F(ResultLanguage, ResultIsPrintedInTheUserLanguageAndJsonStaysTheSame)
{
    const struct {
        const char* lang;
        const char* scenario;
        const char* out;
        const char* outcome;
    } cases[] = {
        {"", "", "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\nUpdate succeeded.\n", "succeeded"},
        {"zh_CN.UTF-8", "", "固件版本:  1.05 当前版本为 1.00 \n将写入：键盘（通过 USB 线）\n 更新成功 \n", "succeeded"},
        {"zh_TW.UTF-8", "", "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\nUpdate succeeded.\n", "succeeded"},
        {"de_DE.UTF-8", "keyboard.version_after_restart = 1.04\n",
         "Firmware Version:  1.05 and current is 1.00 \nThis writes into the keyboard, on its USB cable.\nUpdate failed: the device reports version 68, the file has "
         "69.\n",
         "version-mismatch"},
        {"zh_CN.UTF-8", "keyboard.version_after_restart = 1.04\n", "固件版本:  1.05 当前版本为 1.00 \n将写入：键盘（通过 USB 线）\n 更新失败 :68 -- 69 \n",
         "version-mismatch"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.Path("state"));
        const CliResult run = Update(c.scenario, c.lang);
        EXPECT_EQ(run.out, c.out) << c.lang;
        const CliResult json = Run({"history", "--json"}, c.lang);
        EXPECT_NE(json.out.find(std::string("\"outcome\": \"") + c.outcome + "\""), std::string::npos)
            << c.lang << json.out;
    }
}


// A record kept before the result had an English form: an English run whose
// result box said " 更新成功 ". It replays; a record that claims another
// result does not.
TEST_F(ResultLanguage, RecordsWithTheChineseResultStillReplay)
{
    ASSERT_EQ(Update("", "").status, 0);
    ASSERT_EQ(Run({"history", "--export", dir.Path("new.record")}).status, 0);
    std::string record = RecordFileText(dir.Path("new.record"));
    const std::string now = "message ok Update succeeded.%0a";
    const std::size_t at = record.find(now);
    ASSERT_NE(at, std::string::npos) << record;

    std::string before = record;
    before.replace(at, now.size(), "message ok  更新成功 %0a");
    const CliResult replay = Run({"replay", dir.Write("before.record", before)});
    EXPECT_EQ(replay.status, 0) << replay.out << replay.err;

    std::string other = record;
    other.replace(at, now.size(), "message ok  更新失败 :68 -- 69 %0a");
    const CliResult differs = Run({"replay", dir.Write("other.record", other)});
    EXPECT_EQ(differs.status, 6) << differs.out << differs.err;
}

}  // namespace
