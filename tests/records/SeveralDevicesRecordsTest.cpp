// Several keyboards updated at once from the dialog: each keeps a record
// of its own (its address, its wire traffic, its messages, its outcome),
// and each record replays on its own.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>

#include "emulator/MultiLinkEmulator.h"
#include "hid/FocusedBackend.h"
#include "protocol/Products.h"
#include "records/DeviceRecordings.h"
#include "records/ForwardingServices.h"
#include "records/RecordText.h"
#include "records/ReplayBackend.h"
#include "tests/records/ReplayedBoxes.h"
#include "records/ReplayImage.h"
#include "records/UpdateRecording.h"
#include "tests/support/FastScenario.h"
#include "tests/support/FirmwareFiles.h"
#include "tests/support/PatternImage.h"
#include "tests/support/ScriptedServices.h"
#include "tests/support/TempFolder.h"
#include "ui/CUpdateDlg.h"
#include "ui/DialogControls.h"

namespace {

// Runs one dialog update over two emulated keyboards, reads the kept records back by address, and
// replays each one alone in a second dialog. Update() has to come first: it builds the bus, the
// recording and the dialog, and returns once the update has ended. Records() then loads what was
// kept, Writes() and Messages() pick events out of a record, and Received() gives the emulator's
// side of the traffic to hold against them. Replay() returns a verdict that is empty on a match.
// The one Scale goes to the scenario and to the services' sleeps alike, so both run at the same
// pace.
constexpr double Scale = 0.01;

// Keyboards at 1-1 (1.00) and 1-3 (1.04), each with its dongle.
Scenario TwoKeyboards(std::vector<FaultRule> secondFaults = {})
{
    Scenario scenario = FastScenario(Scale);
    // Copied before the link is added, so the second keyboard and dongle match the first in all
    // but version and faults.
    Scenario second = scenario;
    // 0x0068 is 104, shown as 1.04. The firmware file carries 105, so both keyboards have an older
    // version than the file.
    second.keyboard.version = 0x0068;
    second.faults = std::move(secondFaults);
    scenario.links.push_back(second);
    return scenario;
}

// The dialog over two keyboards, its update recorded as the front ends
// record it: the request's device through the dialog's recording, each
// further one through its own.
class SeveralDeviceRecords : public ::testing::Test {
protected:
    void Update(Scenario scenario, std::uint32_t chunkRetryLimit = 0, bool wireless = false)
    {
        // Built from the inside out, as each object keeps to the one before: the focus wraps the
        // bus and the recording wraps the focus. The dialog itself gets the whole bus, so it can
        // find both keyboards, while its own update runs through the recording.
        bus = std::make_unique<MultiLinkEmulator>(scenario);
        ui.SetSleepScale(Scale);
        focused = std::make_unique<FocusedBackend>(*bus);
        recording = std::make_unique<UpdateRecording>(*focused, ui, RecordStore(folder.Dir()));
        recording->SetChunkRetryLimit(chunkRetryLimit);
        logic = std::make_unique<CUpdateDlg>(ui, *bus);
        logic->SetUpdateChannels(recording->Backend(), recording->Services());
        logic->SetUpdateObserver(&recording->Observer());
        // Product ID 0 ends the focus. Any other call narrows the recording's backend to the
        // device at that address, which keeps the second keyboard's traffic out of the first
        // record.
        logic->SetUpdateFocus([this](std::uint16_t productId, const std::string& address) {
            if (productId == 0) focused->EndFocus();
            else focused->Focus(VendorId, productId, address);
        });
        // Further devices are recorded straight from the bus, past the focus, into the same
        // folder. The retry limit is handed over again because these recordings are separate from
        // the one above.
        logic->SetMoreDeviceChannels(RecordEachDevice(*bus, ui, RecordStore(folder.Dir()), {false, chunkRetryLimit}));
        logic->SetChunkRetryLimit(chunkRetryLimit);
        logic->OnInitDialog();
        if (wireless) {
            ui.CheckRadio(IDC_WIRELESS);
            logic->OnWirelessRoute();
        }
        // Both answers are laid down before StartUpdate() asks for them; IDOK accepts the
        // confirmation that names the two keyboards.
        ui.AnswerFileDialog(file.Path());
        ui.AnswerBoxes({IDOK});
        logic->StartUpdate();
        logic->WaitForUpdate();
    }

    void TearDown() override
    {
        // No dialog exists when a test ends before Update() has made one.
        if (logic) {
            logic->WaitForUpdate();
            // On the wireless route a poll thread can still be running after the update; going
            // back to the wired route ends it before the threads are joined.
            if (logic->Poll().HasThread()) logic->OnWiredRoute();
        }
        ui.JoinAll();
        // The dialog goes first, as it holds the recording's backend, services and observer.
        logic.reset();
        recording.reset();
    }

    // The kept records, by the address each names.
    std::map<std::string, UpdateRecord> Records()
    {
        std::map<std::string, UpdateRecord> records;
        for (const StoredRecord& stored : RecordStore(folder.Dir()).List()) {
            UpdateRecord record;
            std::string error;
            EXPECT_TRUE(LoadRecordFile(stored.path, record, error)) << error;
            // A second record for one address would silently replace the first in the map, so the
            // duplicate is reported here.
            EXPECT_EQ(records.count(record.address), 0u) << "two records name " << record.address;
            records[record.address] = record;
        }
        return records;
    }

    // What the record's writes and messages were, in order.
    static std::vector<Report> Writes(const UpdateRecord& record)
    {
        std::vector<Report> writes;
        for (const RecordEvent& event : record.events)
            if (event.kind == RecordEventKind::Write) writes.push_back(event.report);
        return writes;
    }
    static std::vector<std::string> Messages(const UpdateRecord& record)
    {
        std::vector<std::string> messages;
        for (const RecordEvent& event : record.events)
            if (event.kind == RecordEventKind::Message) messages.push_back(event.text);
        return messages;
    }
    // Every report the link's keyboard received.
    std::vector<Report> Received(std::size_t link)
    {
        std::vector<Report> received;
        // The transcript holds both directions; only what went to the device compares with a
        // record's writes.
        for (const WireRecord& wire : bus->Link(link).Transcript())
            if (wire.toDevice) received.push_back(wire.bytes);
        return received;
    }

    // Replays `record` as `corvane-fw replay` does: the firmware file
    // rebuilt from the record, one device, each box answered as then.
    // Empty when today's tool does what the record shows.
    std::optional<std::string> Replay(const UpdateRecord& record)
    {
        const std::vector<std::uint8_t> rebuilt = RebuildFirmwareFile(record);
        const std::string path = folder.Path("rebuilt.dat");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the dialog opens it. A later replay in the same test overwrites it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rebuilt.data()),
                                                    static_cast<std::streamsize>(rebuilt.size()));
        ReplayBackend player(record);
        ScriptedServices replayUi;
        ReplayedBoxes boxes(replayUi, player);
        {
            // The inner block ends the dialog before the player is asked for its count and
            // verdict. The update's traffic goes through the player, set as its channel on the
            // next line.
            CUpdateDlg replay(boxes, player.NothingAttached());
            replay.SetUpdateChannels(player, boxes);
            replay.SetUpdateObserver(&player);
            // A record with limit 0 gets its number of events instead: with 40 events the limit is
            // 40. No record can hold more refusals than events, so the limit does not end the
            // replay early.
            replay.SetChunkRetryLimit(record.chunkRetryLimit != 0 ? record.chunkRetryLimit
                                                                  : static_cast<std::uint32_t>(record.events.size()));
            replay.OnInitDialog();
            if (record.route == Route::Wireless) replayUi.CheckRadio(IDC_WIRELESS);
            replayUi.AnswerFileDialog(path);
            replay.StartUpdate();
            replay.WaitForUpdate();
            replay.OnDestroy();  // the poll the wireless route starts again at the end
            replay.OnClose();
            replayUi.JoinAll();
        }
        // A replay that stopped early would have made fewer exchanges than the record has writes.
        EXPECT_EQ(player.Exchanges(), Writes(record).size());
        return player.Verdict();
    }

    // Members are destroyed in reverse order, so the dialog and recording go before the services,
    // the focus and the bus they refer to, and the folder goes last.
    TempFolder folder;
    TempFirmwareFile file{105, 0, KeyboardPid, PatternImage(8192, 4)};
    std::unique_ptr<MultiLinkEmulator> bus;
    std::unique_ptr<FocusedBackend> focused;
    ScriptedServices ui;
    std::unique_ptr<UpdateRecording> recording;
    std::unique_ptr<CUpdateDlg> logic;
};

struct RouteCase {
    const char* name;
    bool wireless;
    const char* first;   // the addresses: the keyboards', or their dongles'
    const char* second;
    const char* together;  // the confirmation's line that names both
};

// GoogleTest finds this by argument type and prints the row's name instead of its raw bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class SeveralDeviceRecordsOnEachRoute : public SeveralDeviceRecords,
                                        public ::testing::WithParamInterface<RouteCase> {};

TEST_P(SeveralDeviceRecordsOnEachRoute, EachDeviceKeepsItsOwnRecordThatReplays)
{
    const RouteCase& c = GetParam();
    Update(TwoKeyboards(), 0, c.wireless);
    ASSERT_EQ(logic->Outcome(), UpdateOutcome::Succeeded);
    const std::map<std::string, UpdateRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records.count(c.first), 1u);
    ASSERT_EQ(records.count(c.second), 1u);
    const struct {
        std::string address;
        std::size_t link;
        // Versions count in hundredths: 100 is shown as 1.00 and 104 as 1.04.
        std::uint32_t before;
        std::string versions;
    } devices[] = {
        {c.first, 0, 100, "Firmware Version:  1.05 and current is 1.00 \n"},
        {c.second, 1, 104, "Firmware Version:  1.05 and current is 1.04 \n"},
    };
    for (const auto& device : devices) {
        SCOPED_TRACE(device.address);
        const UpdateRecord& record = records.at(device.address);
        EXPECT_EQ(record.route, c.wireless ? Route::Wireless : Route::Wired);
        EXPECT_EQ(record.outcome, UpdateOutcome::Succeeded);
        EXPECT_EQ(record.reportedVersion, 105u);
        EXPECT_EQ(record.versionBefore, device.before);
        // Its own keyboard's traffic, all of it and nothing of the other's
        // (on the wireless route the dongle poll writes outside any update).
        if (!c.wireless) {
            EXPECT_EQ(Writes(record), Received(device.link));
        }
        // Exactly two messages are expected, in this order. The confirmation joins the device's
        // own version line to the line naming both, so wired 1-3 has "current is 1.04" followed by
        // "1-1, 1-3"; the result names this device alone.
        EXPECT_EQ(Messages(record), (std::vector<std::string>{device.versions + c.together,
                                                              device.address + ": Update succeeded.\n"}));
        const std::optional<std::string> verdict = Replay(record);
        // The verdict is dereferenced only when the expectation fails, and then it holds a value.
        EXPECT_FALSE(verdict.has_value()) << *verdict;
    }
}

// Both rows run the same test body. The dongles sit at 1-2 and 1-4, so wireless records carry
// those addresses and not the keyboards'. The last argument turns the row's name into the test's
// suffix.
INSTANTIATE_TEST_SUITE_P(
    Routes, SeveralDeviceRecordsOnEachRoute,
    ::testing::Values(RouteCase{"Wired", false, "1-1", "1-3",
                                "This writes into 2 keyboards on their USB cables: 1-1, 1-3.\n"},
                      RouteCase{"Wireless", true, "1-2", "1-4",
                                "This writes into 2 keyboards through their dongles: 1-2, 1-4.\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// The second keyboard refuses every chunk: its record says so, the first's
// says success, and both replay to their outcomes.
TEST_F(SeveralDeviceRecords, OneDevicesFailureIsInItsRecordAlone)
{
    FaultRule refuse;
    refuse.kind = FaultKind::RefuseChunk;
    refuse.device = DeviceSelector::Keyboard;
    refuse.atRequest = 3;
    // Far above the retry limit of 3 passed below, so the refusals outlast the retries and the
    // update has to give up.
    refuse.count = 100000;
    Update(TwoKeyboards({refuse}), 3);
    // One failed device decides the dialog's outcome, although the other keyboard succeeded.
    ASSERT_EQ(logic->Outcome(), UpdateOutcome::ChunkRefused);
    const std::map<std::string, UpdateRecord> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const UpdateRecord& first = records.at("1-1");
    const UpdateRecord& second = records.at("1-3");
    EXPECT_EQ(first.outcome, UpdateOutcome::Succeeded);
    EXPECT_EQ(first.reportedVersion, 105u);
    EXPECT_EQ(second.outcome, UpdateOutcome::ChunkRefused);
    // The failed update never got as far as a reported version, so the field stays 0.
    EXPECT_EQ(second.reportedVersion, 0u);
    EXPECT_EQ(Writes(first), Received(0));
    EXPECT_EQ(Writes(second), Received(1));
    for (const UpdateRecord* record : {&first, &second}) {
        SCOPED_TRACE(record->address);
        const std::vector<std::string> messages = Messages(*record);
        ASSERT_FALSE(messages.empty());
        // rfind with position 0 matches only at the start, so the last message must begin with the
        // record's own address, such as "1-3: ".
        EXPECT_EQ(messages.back().rfind(record->address + ": ", 0), 0u) << messages.back();
        const std::optional<std::string> verdict = Replay(*record);
        EXPECT_FALSE(verdict.has_value()) << *verdict;
    }
}

}  // namespace
