// `history`: the kept records of past updates, and one of them as a file to
// attach to a report.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>

#include "cli/Command.h"
#include "cli/ExitStatus.h"
#include "cli/JsonText.h"
#include "cli/PrintError.h"
#include "cli/PrintableText.h"
#include "cli/VersionWords.h"
#include "protocol/Products.h"
#include "records/FolderFiles.h"
#include "records/PrivateFiles.h"
#include "records/RecordStore.h"
#include "records/RecordText.h"
#include "system/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

// A row's place in the vector is its number: index 0 is shown as 1, and Export turns the number
// back into an index. When `error` is set the facts are not to be relied on, so JsonEntry,
// TextEntry and Export test it before they use `record`.
struct Listed {
    StoredRecord file;
    UpdateRecord record;  // its facts; the events are counted, not kept
    std::size_t exchanges = 0;          // reports written, as `replay` counts them
    std::optional<std::uint16_t> opened;  // the product the update opened first
    std::string error;  // not empty: the file is not a readable record
};

// Newest first: number 1 is the last update. Each record is read line by
// line and its events only counted: memory stays small whatever the sizes.
std::vector<Listed> ReadAll(const RecordStore& store)
{
    std::vector<Listed> listed;
    const std::vector<StoredRecord> files = store.List();
    // Walking from the back turns the store's order round, so its last file becomes number 1. The
    // numbers that Export accepts rest on this order.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        Listed entry{*it, {}, 0, {}, {}};
        // The callback holds `entry` by reference, so it may run only before `entry` is moved into
        // the list below.
        const auto count = [&entry](RecordEvent&& event) {
            if (event.kind == RecordEventKind::Write) ++entry.exchanges;
            // Only the first Open or Find with a handle other than 0 sets `opened`. With a Find
            // giving handle 0, then an Open giving 5 and another giving 6, the product is taken
            // from the Open that gave 5.
            const bool opens = event.kind == RecordEventKind::Open || event.kind == RecordEventKind::Find;
            if (opens && event.handle != 0 && !entry.opened) entry.opened = event.device.productId;
            return true;
        };
        // An interrupted update's record ends where the tool ended.
        const CutOffRecords cutOff = it->interrupted ? CutOffRecords::Accept : CutOffRecords::Refuse;
        // A failed read must leave a non-empty `error`, since that text is the sole mark of a bad
        // row later on. A reader that gives no reason therefore gets a general one here.
        if (!ReadRecordFile(it->path, entry.record, count, entry.error, cutOff) && entry.error.empty())
            entry.error = "unreadable";
        // Unreadable files keep their row too: dropping them would shift the numbers of all older
        // records and hide the damage from List.
        listed.push_back(std::move(entry));
    }
    return listed;
}

// Gives the USB ID in hex, with a word before it for the two known products, such as "keyboard
// 4b3d:7a11". Another product shows its bare ID. Two IDs of four digits and the colon take 9
// characters and the end mark, which fits the buffer.
std::string ProductText(std::uint16_t productId)
{
    char usbId[16];
    std::snprintf(usbId, sizeof usbId, "%04x:%04x", VendorId, productId);
    if (productId == DonglePid) return std::string("dongle ") + usbId;
    if (productId == KeyboardPid) return std::string("keyboard ") + usbId;
    return usbId;
}

// What was attached: the device the update opened; without one, what was
// present when it began.
std::string DeviceText(const Listed& entry)
{
    const UpdateRecord& record = entry.record;
    // On the wireless route the device opened is the dongle, but the one updated is the keyboard
    // behind it, so the text reads "keyboard via dongle 4b3d:7a17".
    if (entry.opened) return (record.route == Route::Wireless ? "keyboard via " : "") + ProductText(*entry.opened);
    std::string present;
    for (const RecordedInterface& device : record.devices) {
        const std::string text = ProductText(device.productId);
        // A device can show several interfaces, so a text already in the list is not added again:
        // two keyboard interfaces and one of a dongle give "keyboard 4b3d:7a11, dongle 4b3d:7a17".
        // Two keyboards of the same product also appear as one.
        if (present.find(text) == std::string::npos) present += (present.empty() ? "" : ", ") + text;
    }
    return present.empty() ? "no device" : present;
}

// Word 0 stands for a version that is not known. The file's own version does not pass through
// here, as it comes from the header that was read.
std::string VersionText(std::uint32_t word) { return word == 0 ? "-" : VersionWordText(word); }

// "interrupted" for an update that never came to its end.
const char* OutcomeText(const UpdateRecord& record)
{
    // The flag goes before the stored outcome, which says nothing reliable when the update never
    // reached its end.
    return record.interrupted ? "interrupted" : OutcomeName(record.outcome);
}

nlohmann::ordered_json JsonEntry(std::size_t number, const Listed& entry)
{
    nlohmann::ordered_json json = {{"number", number}, {"record", entry.file.name}};
    // An unreadable record's object ends here with just "number", "record" and "error", so a
    // reader of the JSON has to look for "error" before it expects the other keys.
    if (!entry.error.empty()) {
        json["error"] = entry.error;
        return json;
    }
    const UpdateRecord& record = entry.record;
    // The ordered JSON type keeps keys as they were added, so these follow "number" and "record".
    // Strings go in as they are, because the JSON writer escapes control characters itself.
    json.update({{"started", record.started},
                 {"device", DeviceText(entry)},
                 {"route", RouteWord(record.route)},
                 {"file", record.fileName},
                 {"fileVersion", VersionWordText(record.header.versionWord())},
                 {"versionBefore", VersionText(record.versionBefore)},
                 {"versionAfter", VersionText(record.reportedVersion)},
                 {"outcome", OutcomeText(record)},
                 {"exchanges", entry.exchanges},
                 {"tool", record.toolVersion + " " + record.system}});
    // The key is left out, not written empty, when the record has no address.
    if (!record.address.empty()) json["address"] = record.address;  // one of several devices
    return json;
}

std::string TextEntry(std::size_t number, const Listed& entry)
{
    char prefix[32];
    // The width of 2 keeps the columns level between records 1 to 9 and record 10.
    std::snprintf(prefix, sizeof prefix, "%2zu  ", number);
    if (!entry.error.empty()) return prefix + entry.file.name + "  not a readable record: " + entry.error;
    const UpdateRecord& record = entry.record;
    // Texts taken from the record go through PrintableText because they are printed raw to a
    // terminal, unlike in JsonEntry. The versions read as "1.05 -> 1.07", or "- -> 1.07" when the
    // one before is not known.
    return prefix + PrintableText(record.started) + "  " + DeviceText(entry) + "  " +
           RouteWord(record.route) + "  " + VersionText(record.versionBefore) + " -> " +
           VersionText(record.reportedVersion) + "  " + OutcomeText(record) + "  (" +
           PrintableText(record.fileName) + " " + VersionWordText(record.header.versionWord()) + ")" +
           (record.address.empty() ? "" : "  at " + PrintableText(record.address));
}

int List(const std::vector<Listed>& listed, bool json, const RecordStore& store)
{
    bool damaged = false;
    // One bad record is enough to change the exit status, but it stops nothing: every row is still
    // printed and the complaint comes after the list.
    for (const Listed& entry : listed) damaged = damaged || !entry.error.empty();
    if (json) {
        // The explicit array matters for an empty history: it prints as [], where a default JSON
        // value would print as null.
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < listed.size(); ++i) all.push_back(JsonEntry(i + 1, listed[i]));
        std::printf("%s\n", JsonLine(all).c_str());
    } else if (listed.empty()) {
        std::printf("no update records in %s\n", store.Folder().c_str());
    } else {
        for (std::size_t i = 0; i < listed.size(); ++i) std::printf("%s\n", TextEntry(i + 1, listed[i]).c_str());
        std::printf("(kept in %s)\n", store.Folder().c_str());
    }
    if (damaged) PrintError("some files in " + store.Folder() + " are not readable records");
    return damaged ? ExitBadFile : ExitDone;
}

// Copies the record at `from` to `target` through a new temporary file
// beside it: `target` is whole or as it was. Without `overwrite` an
// existing `target` stays. False with a reason in `error`.
bool CopyThroughTemporary(const std::string& from, const std::string& target, bool overwrite, std::string& error)
{
    std::string reason;
    // The source is opened before the temporary file is made, so a record that cannot be read
    // leaves nothing behind. The pointer closes it on every way out.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenToRead(from, reason), std::fclose);
    if (!in) {
        error = "cannot read " + from + ": " + reason;
        return false;
    }
    PrivateFile file;
    std::string temporary;
    // Each try takes a new random suffix of up to 24 bits, so a name already in use is passed
    // over. Any failure of Create is retried, and only the sixteenth ends the copy, with the error
    // of that last try. The file lies beside the target so that the final move stays within one
    // folder.
    for (int attempt = 0; attempt < 16 && !file.IsOpen(); ++attempt) {
        temporary = target + ".partial-" + std::to_string(std::random_device{}() & 0xFFFFFF);
        if (!file.Create(temporary, error) && attempt == 15) return false;
    }
    char buffer[64 * 1024];
    bool written = true;
    // A full block means there may be more; a short one ends the loop. A record of 150000 bytes is
    // read as 65536, 65536 and 18928. `got` starts at the full size just to let the first round
    // in.
    for (std::size_t got = sizeof buffer; written && got == sizeof buffer;) {
        got = std::fread(buffer, 1, sizeof buffer, in.get());
        written = file.Write(buffer, got, reason);
    }
    // A short read can be the end or an error, and ferror tells them apart. Close counts as part
    // of the writing, since data may fail to reach the disk only then; the move below must not
    // happen before it has succeeded.
    written = written && std::ferror(in.get()) == 0 && file.Close(reason);
    if (!written) {
        // Close was skipped above if the reading or writing failed, so it is called here before
        // the removal: Windows may refuse to delete a file that is still open.
        file.Close(reason);
        RemoveFile(temporary);
        error = "cannot write " + target + ": " + (reason.empty() ? "read error" : reason);
        return false;
    }
    if (overwrite) {
        std::error_code code;
        // The rename replaces an existing target in one step, so a reader sees the old file or the
        // new one. With an error code given it reports failure there and does not throw.
        fs::rename(PathFromUtf8(temporary), PathFromUtf8(target), code);
        if (!code) return true;
        error = "cannot write " + target + ": " + code.message();
    } else {
        // Export has looked for the target already, but one may have appeared during the copy.
        // This move refuses to replace it, so the promise holds up to the last moment.
        const MoveResult moved = MoveWithoutReplacing(temporary, target, error);
        if (moved == MoveResult::Moved) return true;
        // Export searches this text for "--force" to choose ExitUsage over ExitBadFile, so the
        // wording decides the exit status.
        if (moved == MoveResult::NameTaken) error = target + " exists; pass --force to overwrite it";
    }
    // Both kinds of failed move come here, so the temporary file does not outlive the attempt.
    RemoveFile(temporary);
    return false;
}

int Export(const std::vector<Listed>& listed, const std::string& target, const std::string& numberText, bool force)
{
    const std::optional<std::uint32_t> number = ParseNumber(numberText, 1000000);
    // Numbers start at 1. Zero has to be turned away here, because the unsigned `*number - 1`
    // below would wrap round to 4294967295.
    if (!number || *number == 0) {
        PrintError("history: NUMBER is the number \"corvane-fw history\" shows (1 = the newest)");
        return ExitUsage;
    }
    // An empty history ends here as well: the default number 1 is more than 0 records, and the
    // message says "0 kept".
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
    // The status is taken without following links, so a symbolic link that points nowhere still
    // counts as an existing target. Asking before the copy spares the work when the answer is
    // already known.
    if (!force && fs::exists(fs::symlink_status(PathFromUtf8(target), code))) {
        PrintError(target + " exists; pass --force to overwrite it");
        return ExitUsage;
    }
    std::string error;
    if (!CopyThroughTemporary(entry.file.path, target, force, error)) {
        PrintError(error);
        return error.find("--force") != std::string::npos ? ExitUsage : ExitBadFile;
    }
    std::printf("record %s of %s written to %s\n", numberText.c_str(), PrintableText(entry.record.started).c_str(),
                PrintableText(target).c_str());
    return ExitDone;
}

int RunHistory(DeviceSession&, const CommandArgs& args)
{
    const RecordStore store = DefaultRecordStore();
    const std::vector<Listed> listed = ReadAll(store);
    // Whether --export was given decides the mode, and its number defaults to "1", the newest. The
    // records have been read by then in either mode, as Export needs the same numbering that List
    // shows.
    if (args.values.count("--export") != 0)
        return Export(listed, args.Value("--export"), args.positional.empty() ? "1" : args.positional[0],
                      args.Has("--force"));
    // A number or --force has no meaning for a listing, so it is refused and not silently dropped.
    // With both given, the message names --force.
    if (!args.positional.empty() || args.Has("--force")) {
        PrintError(args.Has("--force") ? "history: --force goes with --export" : "history: a NUMBER goes with --export");
        return ExitUsage;
    }
    return List(listed, args.Has("--json"), store);
}

}  // namespace

Command HistoryCommand()
{
    // The braces after the help text name the flags, then the options that take a value, then the
    // least and most positional arguments. As none is required here, RunHistory tests for an empty
    // list before it reads the first.
    return {"history", "list the records of past updates, or export one",
            "usage: corvane-fw history [--json]\n"
            "       corvane-fw history --export FILE [NUMBER] [--force]\n"
            "\n"
            "Every update (from the command line or the dialog) that reached a\n"
            "device keeps a record of what went over the wire. The last 10 are kept\n"
            "in ~/.local/state/corvane-keyboard-update ($XDG_STATE_HOME when set;\n"
            "on Windows %LOCALAPPDATA%\\corvane-keyboard-update).\n"
            "\n"
            "Without options, lists them, newest first: its number, when it began\n"
            "(UTC), the device, the route, the firmware version before and after\n"
            "(\"-\": not known), the outcome and the firmware file; then the folder.\n"
            "An update that never came to its end (the tool was ended or the\n"
            "machine went down while it ran) is listed as \"interrupted\", with\n"
            "what it recorded up to there; it is kept, exported and replayed like\n"
            "the others.\n"
            "The device is the one the update opened, or what was attached when\n"
            "none was. In --json, \"exchanges\" counts the reports written, as\n"
            "\"corvane-fw replay\" does.\n"
            "\n"
            "  --json          print one JSON array instead of text\n"
            "  --export FILE   write record NUMBER (default 1, the newest) to FILE,\n"
            "                  to attach to a report; \"corvane-fw replay FILE\"\n"
            "                  runs it again (also \"corvane-fw replay NUMBER\");\n"
            "                  an existing FILE stays unless --force is given\n"
            "\n"
            "A record holds the tool's version and system, the route, the firmware\n"
            "file's name (not its folder), header and CRCs, the devices found, every\n"
            "report written and read with its time, every message shown and the\n"
            "outcome. It never holds the firmware image beyond what was sent to the\n"
            "device, nor any other path of yours.\n"
            "\n"
            "Exit status: 0 done; 4 a kept file is not a readable record (listing\n"
            "the others still), NUMBER names none, or FILE cannot be written (it is\n"
            "then as it was); 2 wrong arguments, or FILE exists without --force.\n",
            {{"--json", "--force"}, {"--export"}, 0, 1},
            RunHistory};
}
