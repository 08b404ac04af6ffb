// After the restart the tool looks for the device until it answers, and
// gives up with "did not come back within 60 seconds". Through the dongle
// each look also asks the dongle whether the keyboard is linked; a dongle
// that stops answering makes every such question cost five read waits of a
// second. The minute the message speaks of must hold all the same.
#include <gtest/gtest.h>

#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "ui/DialogControls.h"
#include "ui/ThreadHandle.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/ScriptedServices.h"
#include "ui/CUpdateDlg.h"
#include "protocol/Products.h"

namespace {

constexpr double Scale = 0.002;
constexpr const char* NotBack = "The device did not come back within 60 seconds after its restart.\n";

bool IsLinkQuery(const WireRecord& record)
{
    return record.toDevice && record.target == TargetKeyboardQuery &&
           GetU32(&record.bytes[2]) == QueryKeyboardLinkCode;
}

// Link queries written from the restart command on.
int LinkQueriesAfterRestart(const std::vector<WireRecord>& transcript)
{
    bool restarted = false;
    int queries = 0;
    for (const WireRecord& record : transcript) {
        if (record.toDevice && record.target == TargetWireless && GetU32(&record.bytes[2]) == CmdRestartDevice)
            restarted = true;
        if (restarted && IsLinkQuery(record)) ++queries;
    }
    return queries;
}

}  // namespace

TEST(ReturnWait, ADongleThatStopsAnsweringIsGivenUpWithinTheMinuteTheMessageNames)
{
    Scenario scenario;
    scenario.timeScale = Scale;
    scenario.keyboard.onCable = false;
    // The dongle's first two requests are the update request's link and
    // version queries; every link query after them goes unanswered.
    scenario.faults = {{FaultKind::DropReply, DeviceSelector::Dongle, 3, 100000, 0.0,
                        static_cast<int>(QueryKeyboardLinkCode), {}}};
    EmulatorBackend emulator(scenario);
    ScriptedServices ui;
    ui.SetSleepScale(Scale);
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(4096));
    int queriesWhenGivenUp = -1;
    ui.OnBox([&](const ScriptedServices::Box& box) {
        if (box.text == NotBack) queriesWhenGivenUp = LinkQueriesAfterRestart(emulator.Transcript());
    });
    {
        CUpdateDlg logic(ui, emulator);
        logic.SetChunkRetryLimit(20);
        logic.OnInitDialog();
        ui.CheckRadio(IDC_WIRELESS);  // no route click, so no poll: the dongle's requests stay countable
        ui.AnswerFileDialog(file.Path());
        ui.AnswerBoxes({IDOK});
        logic.StartUpdate();
        logic.WaitForUpdate();
        EXPECT_EQ(logic.Outcome(), UpdateOutcome::DeviceNotBack);
        if (logic.Poll().HasThread()) logic.OnWiredRoute();
        ui.JoinAll();
    }
    // Each unanswered query costs a read wait of a second: a minute holds at most 60.
    ASSERT_GE(queriesWhenGivenUp, 0) << "the tool never said the device did not come back";
    EXPECT_LE(queriesWhenGivenUp, 60);
}
