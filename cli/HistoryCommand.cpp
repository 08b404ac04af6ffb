// `history`: the kept records of past updates, and one of them as a file to
// attach to a report.
#include <cstdio>
#include <filesystem>

#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintableText.h"
#include "cli/VersionWords.h"
#include "protocol/Products.h"
#include "records/RecordStore.h"
#include "records/RecordText.h"
#include "system/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

struct Listed {
    StoredRecord file;
    UpdateRecord record;
    std::string error;  // not empty: the file is not a readable record
};

// Newest first: number 1 is the last update.
std::vector<Listed> ReadAll(const RecordStore& store)
{
    std::vector<Listed> listed;
    const std::vector<StoredRecord> files = store.List();
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        Listed entry{*it, {}, {}};
        if (!LoadRecordFile(it->path, entry.record, entry.error) && entry.error.empty()) entry.error = "unreadable";
        listed.push_back(std::move(entry));
    }
    return listed;
}

std::string DeviceText(const UpdateRecord& record)
{
    char usbId[16];
    std::snprintf(usbId, sizeof usbId, "%04x:%04x", VendorId, record.header.filePid() & 0xFFFF);
    if (record.wireless) return "keyboard via dongle";
    if ((record.header.filePid() & 0xFFFF) == DonglePid) return std::string("dongle ") + usbId;
    if ((record.header.filePid() & 0xFFFF) == KeyboardPid) return std::string("keyboard ") + usbId;
    return usbId;
}

std::string VersionText(std::uint32_t word) { return word == 0 ? "-" : VersionWordText(word); }

nlohmann::ordered_json JsonEntry(std::size_t number, const Listed& entry)
{
    nlohmann::ordered_json json = {{"number", number}, {"record", entry.file.name}};
    if (!entry.error.empty()) {
        json["error"] = entry.error;
        return json;
    }
    const UpdateRecord& record = entry.record;
    json.update({{"started", record.started},
                 {"device", DeviceText(record)},
                 {"route", record.wireless ? "wireless" : "wired"},
                 {"file", record.fileName},
                 {"fileVersion", VersionWordText(record.header.versionWord())},
                 {"versionBefore", VersionText(record.versionBefore)},
                 {"versionAfter", VersionText(record.reportedVersion)},
                 {"outcome", OutcomeName(record.outcome)},
                 {"exchanges", record.events.size()},
                 {"tool", record.toolVersion + " " + record.system}});
    return json;
}

std::string TextEntry(std::size_t number, const Listed& entry)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%2zu  ", number);
    if (!entry.error.empty()) return prefix + entry.file.name + "  not a readable record: " + entry.error;
    const UpdateRecord& record = entry.record;
    return prefix + PrintableText(record.started) + "  " + DeviceText(record) + "  " +
           (record.wireless ? "wireless" : "wired") + "  " + VersionText(record.versionBefore) + " -> " +
           VersionText(record.reportedVersion) + "  " + OutcomeName(record.outcome) + "  (" +
           PrintableText(record.fileName) + " " + VersionWordText(record.header.versionWord()) + ")";
}

int List(const std::vector<Listed>& listed, bool json, const RecordStore& store)
{
    bool damaged = false;
    for (const Listed& entry : listed) damaged = damaged || !entry.error.empty();
    if (json) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < listed.size(); ++i) all.push_back(JsonEntry(i + 1, listed[i]));
        std::printf("%s\n", JsonLine(all).c_str());
    } else if (listed.empty()) {
        std::printf("no update records in %s\n", store.Folder().c_str());
    } else {
        for (std::size_t i = 0; i < listed.size(); ++i) std::printf("%s\n", TextEntry(i + 1, listed[i]).c_str());
    }
    if (damaged) PrintError("some files in " + store.Folder() + " are not readable records");
    return damaged ? ExitBadFile : ExitDone;
}

int Export(const std::vector<Listed>& listed, const std::string& target, const std::string& numberText)
{
    const std::optional<std::uint32_t> number = ParseNumber(numberText, 1000000);
    if (!number || *number == 0) {
        PrintError("history: NUMBER is the number \"corvane-fw history\" shows (1 = the newest)");
        return ExitUsage;
    }
    if (*number > listed.size()) {
        PrintError("there is no record " + numberText + " (" + std::to_string(listed.size()) + " kept)");
        return ExitBadFile;
    }
    const Listed& entry = listed[*number - 1];
    if (!entry.error.empty()) {
        PrintError(entry.file.name + ": not a readable record: " + entry.error);
        return ExitBadFile;
    }
    std::error_code code;
    fs::copy_file(PathFromUtf8(entry.file.path), PathFromUtf8(target), fs::copy_options::overwrite_existing, code);
    if (code) {
        PrintError("cannot write " + target + ": " + code.message());
        return ExitUpdateFailed;
    }
    std::printf("record %s of %s written to %s\n", numberText.c_str(), PrintableText(entry.record.started).c_str(),
                target.c_str());
    return ExitDone;
}

int RunHistory(DeviceSession&, const CommandArgs& args)
{
    const RecordStore store(DefaultRecordFolder());
    const std::vector<Listed> listed = ReadAll(store);
    if (args.values.count("--export") != 0)
        return Export(listed, args.Value("--export"), args.positional.empty() ? "1" : args.positional[0]);
    if (!args.positional.empty()) {
        PrintError("history: a NUMBER goes with --export");
        return ExitUsage;
    }
    return List(listed, args.Has("--json"), store);
}

}  // namespace

Command HistoryCommand()
{
    return {"history", "list the records of past updates, or export one",
            "usage: corvane-fw history [--json]\n"
            "       corvane-fw history --export FILE [NUMBER]\n"
            "\n"
            "Every update (from the command line or the dialog) that reached a\n"
            "device keeps a record of what went over the wire. The last 10 are kept\n"
            "in ~/.local/state/corvane-keyboard-update ($XDG_STATE_HOME when set;\n"
            "on Windows %LOCALAPPDATA%\\corvane-keyboard-update).\n"
            "\n"
            "Without options, lists them, newest first: its number, when it began\n"
            "(UTC), the device, the route, the firmware version before and after\n"
            "(\"-\": not known), the outcome and the firmware file.\n"
            "\n"
            "  --json          print one JSON array instead of text\n"
            "  --export FILE   write record NUMBER (default 1, the newest) to FILE,\n"
            "                  to attach to a report; \"corvane-fw replay FILE\"\n"
            "                  runs it again\n"
            "\n"
            "A record holds the tool's version and system, the route, the firmware\n"
            "file's name (not its folder), header and CRCs, the devices found, every\n"
            "report written and read with its time, every message shown and the\n"
            "outcome. It never holds the firmware image beyond what was sent to the\n"
            "device, nor any other path of yours.\n"
            "\n"
            "Exit status: 0 done; 4 a kept file is not a readable record (listing\n"
            "the others still), or NUMBER names none; 2 wrong arguments.\n",
            {{"--json"}, {"--export"}, 0, 1},
            RunHistory};
}
