// A record made where the system searches and opens a device in one call
// (Windows) holds "find" steps, not listings; a replay on a system that
// lists first (and in the replay itself, which always lists) must still
// walk it to its end.
#include <gtest/gtest.h>

#include "protocol/Products.h"
#include "records/ForwardingServices.h"
#include "records/RecordText.h"
#include "records/ReplayBackend.h"
#include "tests/records/ReplayedBoxes.h"
#include "records/UpdateRecording.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UpdateRig.h"

namespace {

// The emulator behind a search in one call, as the Windows backend does it.
class SearchingBackend : public ForwardingBackend {
public:
    using ForwardingBackend::ForwardingBackend;
    std::optional<DeviceHandle> FindFirst(std::uint16_t vendorId, std::uint16_t productId, const std::string&) override
    {
        for (const HidInterfaceInfo& info : Inner().Enumerate())
            if (info.vendorId == vendorId && info.productId == productId && info.interfaceNumber == 2)
                return Inner().Open(info.path);
        return kNoDevice;
    }
};

class SearchedRecord : public UpdateRig {
protected:
    void TearDown() override
    {
        if (logic) WaitForWorker();
        ui.JoinAll();
        logic.reset();
        recording.reset();
        searching.reset();
        UpdateRig::TearDown();
    }

    // One wired update through the one-call search, recorded; its record.
    UpdateRecord RecordedUpdate(const std::string& firmware)
    {
        Start();
        logic.reset();
        searching = std::make_unique<SearchingBackend>(*hooked);
        recording = std::make_unique<UpdateRecording>(*searching, ui, RecordStore(state.Dir()));
        logic = std::make_unique<CUpdateDlg>(ui, *searching);
        logic->SetUpdateChannels(recording->Backend(), recording->Services());
        logic->SetUpdateObserver(&recording->Observer());
        logic->OnInitDialog();
        Update(firmware);
        EXPECT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
        WaitForWorker();
        ui.JoinAll();
        logic.reset();
        UpdateRecord record;
        std::string error;
        const std::vector<StoredRecord> kept = RecordStore(state.Dir()).List();
        EXPECT_EQ(kept.size(), 1u);
        if (!kept.empty()) {
            EXPECT_TRUE(LoadRecordFile(kept[0].path, record, error)) << error;
        }
        return record;
    }

    TempFolder state;
    std::unique_ptr<SearchingBackend> searching;
    std::unique_ptr<UpdateRecording> recording;
};

TEST_F(SearchedRecord, ReplaysThroughAListingToItsEnd)
{
    TempFirmwareFile file(105, 0, KeyboardPid, PatternImage(5000));
    const UpdateRecord record = RecordedUpdate(file.Path());
    int finds = 0;
    for (const RecordEvent& event : record.events) {
        EXPECT_NE(event.kind, RecordEventKind::List);
        EXPECT_NE(event.kind, RecordEventKind::Open);
        finds += event.kind == RecordEventKind::Find ? 1 : 0;
    }
    EXPECT_GE(finds, 2);  // the request's, and the look for the device after its restart

    // The replay: the same dialog on the record, with the same firmware file.
    ReplayBackend player(record);
    ReplayedBoxes boxes(ui, player);
    logic = std::make_unique<CUpdateDlg>(boxes, player);
    logic->SetUpdateObserver(&player);
    logic->OnInitDialog();
    Update(file.Path());
    const std::optional<std::string> verdict = player.Verdict();
    EXPECT_FALSE(verdict.has_value()) << *verdict;
    std::size_t writes = 0;
    for (const RecordEvent& event : record.events) writes += event.kind == RecordEventKind::Write ? 1 : 0;
    EXPECT_EQ(player.Exchanges(), writes);
    logic.reset();  // before the replay's services and devices it was built on go
}

}  // namespace
