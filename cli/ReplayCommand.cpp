// `replay`: today's tool runs a recorded update again, against the device as
// the record shows it, and says whether it does the same.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/PrintError.h"
#include "cli/PrintableText.h"
#include "cli/ReplayServices.h"
#include "cli/VersionWords.h"
#include "records/RecordStore.h"
#include "records/RecordText.h"
#include "records/ReplayBackend.h"
#include "records/ReplayImage.h"
#include "system/OpenablePath.h"
#include "system/Utf8Path.h"
#include "ui/CUpdateDlg.h"

namespace fs = std::filesystem;

namespace {

// A folder of our own under the system's temporary folder, removed with
// its contents when done. The rebuilt firmware file goes there under a
// fixed name: nothing in a record decides where a file is written.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code code;
        const fs::path base = fs::temp_directory_path(code);
        std::random_device random;
        for (int attempt = 0; !code && attempt < 16; ++attempt) {
            const fs::path candidate = base / ("corvane-replay-" + std::to_string(random()));
            if (fs::create_directory(candidate, code)) {
                path_ = candidate;
                return;
            }
        }
    }
    ~ScratchFolder()
    {
        std::error_code code;
        if (!path_.empty()) fs::remove_all(path_, code);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

bool WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(OpenablePath(Utf8FromPath(path)), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// One bounded refused chunk in the record's own way; a record of an
// unbounded dialog cannot have refused a chunk more often than it has events.
std::uint32_t ChunkRetryLimitFor(const UpdateRecord& record)
{
    if (record.chunkRetryLimit != 0) return record.chunkRetryLimit;
    return static_cast<std::uint32_t>(record.events.size() + 1);
}

// The update as the record's user drove it: the route, the file, OK.
// The dongle poll before the request is left out: it is not in the record.
void DriveDialog(CUpdateDlg& logic, ReplayServices& services, const UpdateRecord& record)
{
    logic.SetChunkRetryLimit(ChunkRetryLimitFor(record));
    logic.OnInitDialog();
    if (record.route == Route::Wireless) services.CheckRadio(IDC_WIRELESS);
    logic.StartUpdate();
    logic.WaitForUpdate();
    logic.OnDestroy();
    logic.OnClose();
}

void PrintRecordLine(const UpdateRecord& record)
{
    std::printf("replaying the %s update of %s (%s, made by version %s on %s)\n",
                RouteWord(record.route), PrintableText(record.fileName).c_str(),
                PrintableText(record.started).c_str(), PrintableText(record.toolVersion).c_str(),
                PrintableText(record.system).c_str());
}

// RECORD as a path: a file of that name, or else a number `history` shows
// (1 = the newest kept record). Empty with a message said when the number
// names none.
std::string RecordPath(const std::string& given)
{
    std::error_code code;
    const std::optional<std::uint32_t> number = ParseNumber(given, 1000000);
    if (!number || fs::exists(PathFromUtf8(given), code)) return given;
    const std::vector<StoredRecord> kept = DefaultRecordStore().List();
    if (*number == 0 || *number > kept.size()) {
        PrintError("there is no record " + given + " (" + std::to_string(kept.size()) + " kept)");
        return "";
    }
    return kept[kept.size() - *number].path;
}

int RunReplay(DeviceSession&, const CommandArgs& args)
{
    const std::string recordPath = RecordPath(args.positional[0]);
    if (recordPath.empty()) return ExitBadFile;
    UpdateRecord record;
    std::string error;
    if (!LoadRecordFile(recordPath, record, error, CutOffRecords::Accept)) {
        PrintError(recordPath + ": not a record that can be replayed: " + error);
        return ExitBadFile;
    }
    const std::vector<std::uint8_t> rebuilt = RebuildFirmwareFile(record);
    if (const std::optional<std::string> contradiction = CrcContradiction(record, rebuilt)) {
        PrintError(recordPath + ": not a record that can be replayed: " + *contradiction);
        return ExitBadFile;
    }
    ScratchFolder scratch;
    const fs::path firmware = scratch.Path() / "firmware.dat";
    if (scratch.Path().empty() || !WriteFile(firmware, rebuilt)) {
        PrintError("cannot write the rebuilt firmware file in the temporary folder");
        return ExitUpdateFailed;
    }
    PrintRecordLine(record);
    ReplayBackend player(record);
    TerminalSettings settings;
    settings.chosenFile = Utf8FromPath(firmware);
    settings.uiLanguage = record.uiLanguage;
    ReplayServices services(settings, player);
    CUpdateDlg logic(services, player.NothingAttached());
    logic.SetUpdateChannels(player, services);
    logic.SetUpdateObserver(&player);
    DriveDialog(logic, services, record);
    if (const std::optional<std::string> difference = player.Verdict()) {
        std::printf("the tool differs from the record at %s\n", PrintableText(*difference, true).c_str());
        return ExitReplayDiffers;
    }
    if (record.interrupted) {
        std::printf("the same %zu exchanges up to where the record ends: the update it records was interrupted "
                    "there, so there is no outcome to compare\n",
                    player.Exchanges());
        return ExitDone;
    }
    std::printf("the same %zu exchanges and the same outcome (%s)\n", player.Exchanges(), OutcomeName(record.outcome));
    return ExitDone;
}

}  // namespace

Command ReplayCommand()
{
    return {"replay", "run a recorded update again against the recorded device",
            "usage: corvane-fw replay RECORD|NUMBER\n"
            "\n"
            "Runs the update a record shows with this tool, against the device as\n"
            "it answered then: each report the tool writes is compared with the\n"
            "recorded one and answered with the recorded reply (a read that timed\n"
            "out times out again, at once), each message with the recorded one,\n"
            "which gets the answer the user gave. No device is touched and no\n"
            "time is waited. The firmware file is rebuilt from the record (its\n"
            "header, the bytes that went over the wire, and blocks made to match\n"
            "the recorded CRCs).\n"
            "\n"
            "RECORD is a file from \"corvane-fw history --export\", or one in the\n"
            "state folder; NUMBER is one that \"corvane-fw history\" lists (1 = the\n"
            "newest).\n"
            "\n"
            "An exchange is a report written (as in \"corvane-fw history --json\").\n"
            "The record of an interrupted update ends early: the tool is run up to\n"
            "its last event, finds the device gone from there and ends; only the\n"
            "exchanges up to there are compared.\n"
            "\n"
            "Exit status: 0 the same exchanges and the same outcome; 6 the tool\n"
            "does otherwise (the first difference is shown: the exchange, the\n"
            "command and block, the expected and actual bytes); 4 RECORD is not a\n"
            "record (or ends before its events), or NUMBER names none; 2 wrong\n"
            "arguments. An interrupted record that the tool follows to its end is 0.\n",
            {{}, {}, 1, 1},
            RunReplay};
}
