#include "records/RecordStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <thread>

#include "records/FolderFiles.h"
#include "records/UtcNow.h"
#include "system/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Prefix = "update-";
constexpr std::string_view Suffix = ".record";
constexpr std::string_view PartialSuffix = ".partial";
// The counter has two digits, 00 to 99; a third would make a name that IsRecordFileName refuses.
constexpr int MaxSameSecond = 100;
constexpr int TemporaryNameTries = 16;
// How long a move is tried again while another program holds the file.
constexpr auto HeldRetryFor = std::chrono::milliseconds(1000);
constexpr auto HeldRetryStep = std::chrono::milliseconds(50);

// "YYYYMMDD-HHMMSS" now, in UTC.
std::string TimeStamp() { return UtcNowText("%Y%m%d-%H%M%S"); }

// "update-YYYYMMDD-HHMMSS-NN.record": NN counts on past the records of the
// same second.
std::string RecordFileName(const std::string& stamp, int counter)
{
    char counterText[8];
    std::snprintf(counterText, sizeof counterText, "%02d", counter);
    return std::string(Prefix) + stamp + "-" + counterText + std::string(Suffix);
}

// "update-YYYYMMDD-HHMMSS-<16 hex digits>.partial": random, so that no
// other process guesses it before it is made.
std::string TemporaryFileName()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(Prefix) + TimeStamp() + "-" + text + std::string(PartialSuffix);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));
}

// A record dated later than this was made while the clock was ahead.
bool InTheFuture(fs::file_time_type made)
{
    // A date up to a day ahead is still taken as it is; one two days ahead counts as future.
    return made > fs::file_time_type::clock::now() + std::chrono::hours(24);
}

// Oldest first: the future-dated first of all (their time cannot be
// trusted), then by the time made, then by name.
bool MadeEarlier(const StoredRecord& a, const StoredRecord& b)
{
    const bool aFuture = InTheFuture(a.made), bFuture = InTheFuture(b.made);
    if (aFuture != bFuture) return aFuture;
    if (a.made != b.made) return a.made < b.made;
    return a.name < b.name;
}

}  // namespace

bool IsRecordFileName(const std::string& name)
{
    // update-YYYYMMDD-HHMMSS-NN.record
    constexpr std::size_t Length = 7 + 8 + 1 + 6 + 1 + 2 + 7;
    if (name.size() != Length || name.rfind(Prefix, 0) != 0 || name.substr(Length - Suffix.size()) != Suffix)
        return false;
    // Of the 32 places, "update-" takes 0 to 6, the date 7 to 14, a dash 15, the time 16 to 21, a
    // dash 22, the counter 23 and 24, and the suffix the rest. Only digits are asked for, not a
    // date that exists.
    for (std::size_t i = Prefix.size(); i < Length - Suffix.size(); ++i) {
        const bool dash = i == 15 || i == 22;
        if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool IsPartialFileName(const std::string& name)
{
    // The least length is tested before the suffix is compared; otherwise the size less the suffix
    // length could wrap below zero.
    if (name.size() > 64 || name.rfind(Prefix, 0) != 0 || name.size() < Prefix.size() + PartialSuffix.size() ||
        name.compare(name.size() - PartialSuffix.size(), PartialSuffix.size(), PartialSuffix) != 0)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z') || c == '-' || c == '.';
    });
}

RecordDraft::~RecordDraft()
{
    if (kept_ || path_.empty()) return;
    std::string ignored;
    // Closed before the removal, since Windows may refuse to delete a file that is open.
    file_.Close(ignored);
    RemoveFile(path_);
}

bool RecordDraft::Write(std::string_view bytes)
{
    if (!error_.empty()) return false;
    if (!file_.Write(bytes.data(), bytes.size(), error_)) {
        error_ = "cannot write " + path_ + ": " + error_;
        return false;
    }
    size_ += bytes.size();
    return true;
}

std::unique_ptr<RecordDraft> RecordStore::Begin(std::string& error) const
{
    if (folder_.empty()) {
        error = "no folder for records (neither XDG_STATE_HOME nor HOME is set)";
        return nullptr;
    }
    // Checked before anything is made in them, and again once made (another
    // account may have made one first).
    if (!FoldersAreUsers(true, error) || !MakePrivateFolder(folder_, error) || !FoldersAreUsers(false, error))
        return nullptr;
    std::unique_ptr<RecordDraft> draft(new RecordDraft());
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
        draft->path_ = Join(folder_, TemporaryFileName());
        if (draft->file_.Create(draft->path_, error)) return draft;
    }
    draft->path_.clear();
    return nullptr;
}

bool RecordStore::Keep(RecordDraft& draft, std::string& error)
{
    std::string reason;
    if (!draft.error_.empty() || !draft.file_.Close(reason)) {
        error = draft.error_.empty() ? "cannot write " + draft.path_ + ": " + reason : draft.error_;
        return false;  // the draft removes its file
    }
    const std::string stamp = TimeStamp();
    // Past the records of this second already there; a name another
    // process takes meanwhile is refused by the move, and the next tried.
    int counter = 0;
    for (const StoredRecord& kept : List())
        if (!kept.interrupted && kept.name.compare(Prefix.size(), stamp.size(), stamp) == 0)
            counter = std::max(counter, std::stoi(kept.name.substr(Prefix.size() + stamp.size() + 1, 2)) + 1);
    for (; counter < MaxSameSecond; ++counter) {
        const std::string name = RecordFileName(stamp, counter);
        const std::string target = Join(folder_, name);
        MoveResult result = move_(draft.path_, target, error);
        for (auto waited = std::chrono::milliseconds(0); result == MoveResult::Held && waited < HeldRetryFor;
             waited += HeldRetryStep) {
            std::this_thread::sleep_for(HeldRetryStep);
            result = move_(draft.path_, target, error);
        }
        if (result == MoveResult::NameTaken) continue;
        if (result != MoveResult::Moved) return false;
        draft.kept_ = true;
        error.clear();
        Prune(name);
        return true;
    }
    error = "too many records in one second in " + folder_;
    return false;
}

bool RecordStore::Save(std::string_view text, std::string& error)
{
    // On a false return below, the draft goes out of scope and takes its temporary file with it.
    const std::unique_ptr<RecordDraft> draft = Begin(error);
    if (!draft) return false;
    if (!draft->Write(text)) {
        error = draft->Error();
        return false;
    }
    return Keep(*draft, error);
}

std::vector<StoredRecord> RecordStore::List() const
{
    std::vector<StoredRecord> records;
    if (folder_.empty()) return records;
    for (FolderEntry& entry : ListFolder(folder_)) {
        // A link is nothing the store made: neither listed nor followed.
        if (!entry.regularFile) continue;
        const bool interrupted = IsPartialFileName(entry.name);
        if (!interrupted && !IsRecordFileName(entry.name)) continue;
        const std::string path = Join(folder_, entry.name);
        if (interrupted && BeingWritten(path)) continue;  // an update still running
        records.push_back({path, std::move(entry.name), entry.size, entry.modified, interrupted});
    }
    std::sort(records.begin(), records.end(), MadeEarlier);
    return records;
}

void RecordStore::Prune(const std::string& keptName)
{
    const std::vector<StoredRecord> records = List();
    std::uintmax_t total = 0;
    for (const StoredRecord& record : records) total += record.size;
    std::size_t left = records.size();
    for (const StoredRecord& record : records) {
        // Both limits must hold before the removal stops. With the defaults, 12 records of 1 MiB
        // lose the two oldest by count; 5 of 10 MiB lose the two oldest by size, as 30 MiB fits
        // into 32.
        if (left <= keptRecords_ && total <= keptBytes_) break;
        if (record.name == keptName) continue;  // the record just kept stays, whatever its date
        // One that cannot be removed still counts, so the next oldest goes in its place.
        if (!RemoveFile(record.path)) continue;
        total -= record.size;
        --left;
    }
}

bool RecordStore::FoldersAreUsers(bool skipMissing, std::string& error) const
{
    std::vector<std::string> folders{folder_};
    fs::path base = PathFromUtf8(ownedFrom_).lexically_normal();
    if (!base.empty() && base.filename().empty()) base = base.parent_path();  // "/x/y/" is "/x/y"
    const fs::path target = PathFromUtf8(folder_).lexically_normal();
    const auto depth = [](const fs::path& path) { return std::distance(path.begin(), path.end()); };
    const bool below = !base.empty() && std::mismatch(base.begin(), base.end(), target.begin(), target.end()).first == base.end();
    // The folders from the record folder's parent up to the base.
    for (fs::path up = target.parent_path(); below && up.has_relative_path() && depth(up) >= depth(base);
         up = up.parent_path())
        folders.push_back(Utf8FromPath(up));
    for (const std::string& folder : folders) {
        std::string reason;
        std::error_code code;
        if (skipMissing && !fs::exists(PathFromUtf8(folder), code)) continue;
        if (FolderIsUsers(folder, reason)) continue;
        error = "no record is kept in " + folder_ + ": " + reason;
        return false;
    }
    return true;
}

RecordStore DefaultRecordStore()
{
    RecordStore store(DefaultRecordFolder());
    store.SetOwnedFrom(DefaultRecordFolderBase());
    return store;
}
