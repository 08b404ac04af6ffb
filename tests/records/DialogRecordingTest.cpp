// A record made under the dialog, on the emulated devices: what it holds is
// checked against what the emulator received and what the user was shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol/Products.h"
#include "records/RecordText.h"
#include "records/UpdateRecording.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UpdateRig.h"

namespace {

// Runs updates through a recorder placed between the dialog and the emulated devices, then reads
// the records back from disk. A test calls StartRecording() before Update(), and Records()
// afterwards.
class DialogRecording : public UpdateRig {
protected:
    // The dialog of UpdateRig, rebuilt over the recording layers.
    void StartRecording(const std::string& folder)
    {
        Start();
        // The plain dialog goes first, so two dialogs never work on the same ui and backend at
        // once.
        logic.reset();
        recording = std::make_unique<UpdateRecording>(*hooked, ui, RecordStore(folder));
        logic = std::make_unique<CUpdateDlg>(ui, *hooked);
        // The dialog itself is still built on the plain ui and backend; the recorder sees what
        // passes through the channels and the observer set here. They are in place before
        // OnInitDialog() runs.
        logic->SetUpdateChannels(recording->Backend(), recording->Services());
        logic->SetUpdateObserver(&recording->Observer());
        logic->OnInitDialog();
    }

    // Threads end before the objects they use. The dialog was given references into the recording,
    // so it is destroyed before it, and the base fixture is taken down last.
    void TearDown() override
    {
        if (logic) {
            WaitForWorker();
            // Choosing the wired route stops the poll thread.
            if (logic->Poll().HasThread()) logic->OnWiredRoute();
        }
        ui.JoinAll();
        logic.reset();
        recording.reset();
        UpdateRig::TearDown();
    }

    // Opens its own store on the folder, so it sees only what really reached the disk. A record
    // that cannot be loaded fails the test but is still added, which keeps the count equal to the
    // number of files.
    std::vector<UpdateRecord> Records(const std::string& folder)
    {
        std::vector<UpdateRecord> records;
        for (const StoredRecord& stored : RecordStore(folder).List()) {
            UpdateRecord record;
            std::string error;
            EXPECT_TRUE(LoadRecordFile(stored.path, record, error)) << error;
            records.push_back(record);
        }
        return records;
    }

    TempFolder state;
    std::unique_ptr<UpdateRecording> recording;
};

TEST_F(DialogRecording, HoldsWhatWentOverTheWireAndWhatTheUserRead)
{
    StartRecording(state.Dir());
    // 5000 bytes are one block of 4096 and a second of 904, hence the two checksums, two erases
    // and two writes expected below, and 2 x 2 = 4 comparisons.
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    Update(file.Path());
    ASSERT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);

    const std::vector<UpdateRecord> records = Records(state.Dir());
    ASSERT_EQ(records.size(), 1u);
    const UpdateRecord& record = records[0];
    EXPECT_EQ(record.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(record.reportedVersion, 105u);
    EXPECT_EQ(record.versionBefore, logic->DeviceVersion());
    EXPECT_EQ(record.route, Route::Wired);
    // The name, never the folder the user keeps it in.
    EXPECT_EQ(record.fileName, std::filesystem::path(file.Path()).filename().string());
    // The whole text is searched, so the folder cannot slip in through an event or a message
    // either.
    EXPECT_EQ(RecordText(record).find(std::filesystem::path(file.Path()).parent_path().string()), std::string::npos);
    EXPECT_EQ(record.blockCrcs.size(), 2u);
    // For support at a glance: where it ran, in what unit, how it went.
    EXPECT_FALSE(record.systemVersion.empty());
    EXPECT_FALSE(record.ended.empty());
    EXPECT_GE(record.ended, record.started);
    EXPECT_EQ(record.summary.blocksCompared, 4u);  // each block before writing and once written
    EXPECT_EQ(record.summary.blocksErased, 2u);
    EXPECT_EQ(record.summary.blocksWritten, 2u);
    EXPECT_EQ(record.summary.retries, 0u);
    // The line breaks on both sides make this match a complete line.
    EXPECT_NE(RecordText(record).find("\ntime-unit us\n"), std::string::npos);

    // Every report the keyboard received, in order, and nothing else.
    std::vector<Report> received, recorded;
    // The emulator's transcript is made independently of the recorder. It holds both directions,
    // so the replies are left out.
    for (const WireRecord& wire : emulator->Transcript())
        if (wire.toDevice) received.push_back(wire.bytes);
    std::vector<std::string> messages;
    for (const RecordEvent& event : record.events) {
        if (event.kind == RecordEventKind::Write) recorded.push_back(event.report);
        if (event.kind == RecordEventKind::Message) messages.push_back(event.text);
    }
    // Without this, two empty lists would compare equal and pass.
    EXPECT_FALSE(recorded.empty());
    EXPECT_EQ(recorded, received);
    // The confirmation and the result, as shown.
    EXPECT_EQ(messages, ui.BoxTexts());
}

TEST_F(DialogRecording, CancelledConfirmationLeavesNoRecord)
{
    StartRecording(state.Dir());
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    // The confirmation is answered with Cancel, so the request ends before anything is written.
    Update(file.Path(), {IDCANCEL});
    ASSERT_EQ(logic->Outcome(), UpdateOutcome::Cancelled);
    EXPECT_TRUE(RecordStore(state.Dir()).List().empty());
}

TEST_F(DialogRecording, FailedUpdateIsRecordedWithItsOutcome)
{
    StartRecording(state.Dir());
    TempFirmwareFile file(105, 0, DonglePid + 1, PatternImage(100));  // no such device
    Update(file.Path());
    ASSERT_EQ(logic->Outcome(), UpdateOutcome::NotSupported);
    const std::vector<UpdateRecord> records = Records(state.Dir());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].outcome, UpdateOutcome::NotSupported);
    ASSERT_FALSE(records[0].events.empty());
    // The message being the last event shows that the record stays open until the user has been
    // told.
    EXPECT_EQ(records[0].events.back().kind, RecordEventKind::Message);  // "not supported"
}

TEST_F(DialogRecording, UnwritableFolderChangesNothingAndIsSaidOnce)
{
    // A plain file stands where a parent folder is needed, so the folder cannot be made whatever
    // rights the test runs with.
    std::ofstream(state.Path("file")) << "in the way";
    StartRecording(state.Path("file") + "/records");
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    Update(file.Path());
    EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
    const std::vector<std::string> lines = ui.DebugLines();
    // Exactly one line for the whole update, however many events could not be kept.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("record was not kept"), std::string::npos) << lines[0];
}

}  // namespace
