// corvane-update's own options, over what the environment chose.
#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/DialogCommandLine.h"

namespace {

using Action = DialogCommandLine::Action;

TEST(DialogCommandLine, OptionsChooseTheDevicesOrOnlyAskForHelp)
{
    // Parsing starts from the environment, so values left by the shell or by another test would
    // show up in the expected fields.
    unsetenv("CORVANE_HID");
    unsetenv("CORVANE_SCENARIO");
    unsetenv("CORVANE_TRACE");
    // Everything after `args` is the expected result, checked for failed parses too: a lone
    // `--emulator-state kb.state` is an error, yet its path is kept. Since the state option may
    // come before `--emulate`, whether it is allowed can be decided only after all the options are
    // read.
    const struct {
        std::vector<std::string> args;
        Action action;
        bool emulate;
        const char* scenario;
        const char* state;
        const char* error;
    } cases[] = {
        {{}, Action::Run, false, "", "", ""},
        {{"--emulate"}, Action::Run, true, "", "", ""},
        {{"--emulate=fast.scn", "--emulator-state", "kb.state"}, Action::Run, true, "fast.scn", "kb.state", ""},
        {{"--emulator-state=kb.state", "--emulate"}, Action::Run, true, "", "kb.state", ""},
        {{"--help"}, Action::Help, false, "", "", ""},
        {{"--emulate", "-h"}, Action::Help, true, "", "", ""},
        {{"--version"}, Action::Version, false, "", "", ""},
        {{"--emulator-state", "kb.state"}, Action::Error, false, "", "kb.state", "--emulator-state needs --emulate"},
        {{"--emulate", "--emulator-state"}, Action::Error, true, "", "", "--emulator-state needs a file"},
        {{"--wireless"}, Action::Error, false, "", "", "unknown option --wireless"},
        {{"firmware.dat"}, Action::Error, false, "", "", "unexpected argument firmware.dat"},
    };
    for (const auto& c : cases) {
        const DialogCommandLine line = ParseDialogCommandLine(c.args);
        // Labels a failure with the first argument only, so rows that start alike share a label.
        const std::string name = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(line.action, c.action) << name;
        EXPECT_EQ(line.devices.emulate, c.emulate) << name;
        EXPECT_EQ(line.devices.scenarioPath, c.scenario) << name;
        EXPECT_EQ(line.devices.statePath, c.state) << name;
        EXPECT_EQ(line.error, c.error) << name;
    }
    EXPECT_NE(DialogHelp().find("--emulator-state FILE"), std::string::npos);
}

// The environment is parsed without options first, to show that its values do arrive; then one
// option replaces the scenario path.
TEST(DialogCommandLine, OptionsWinOverTheEnvironment)
{
    setenv("CORVANE_HID", "emulator", 1);
    setenv("CORVANE_SCENARIO", "from-env.scn", 1);
    EXPECT_EQ(ParseDialogCommandLine({}).devices.scenarioPath, "from-env.scn");
    EXPECT_TRUE(ParseDialogCommandLine({}).devices.emulate);
    EXPECT_EQ(ParseDialogCommandLine({"--emulate=mine.scn"}).devices.scenarioPath, "mine.scn");
    // Other tests in the process may read these variables, so they are not left set.
    unsetenv("CORVANE_HID");
    unsetenv("CORVANE_SCENARIO");
}

}  // namespace
