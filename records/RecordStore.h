#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/PrivateFiles.h"

// One kept record file.
struct StoredRecord {
    std::string path;  // UTF-8
    std::string name;  // "update-20261216-171910-01.record"
    std::uintmax_t size = 0;
    std::filesystem::file_time_type made{};  // when it was written, as the file system says
    // The temporary file of an update that was interrupted (the tool ended
    // before it kept its record): no process writes it any more.
    bool interrupted = false;
};

// A record being written: a temporary file of the store's own, made new
// (never a link, never an existing file), which becomes a kept record only
// when the store keeps it, and is removed otherwise.
class RecordDraft {
public:
    ~RecordDraft();
    RecordDraft(const RecordDraft&) = delete;
    RecordDraft& operator=(const RecordDraft&) = delete;

    // Appends `bytes`; after the first failure nothing more is written and
    // Error() says why.
    bool Write(std::string_view bytes);
    const std::string& Error() const { return error_; }
    std::uintmax_t Size() const { return size_; }

private:
    friend class RecordStore;
    RecordDraft() = default;

    PrivateFile file_;
    std::string path_;
    std::string error_;
    std::uintmax_t size_ = 0;
    bool kept_ = false;
};

// The folder of kept records, the owner's alone. File names are made here
// from the time of saving and a counter, never from anything in a record or
// a firmware file; only files named so are listed or removed. The
// temporary file an interrupted update left is kept, listed and pruned as
// one record more.
class RecordStore {
public:
    // The newest KeptRecords stay, and older ones go while all together
    // take more than KeptBytes (the record just kept always stays).
    static constexpr std::size_t KeptRecords = 10;
    static constexpr std::uintmax_t KeptBytes = 32u << 20;

    explicit RecordStore(std::string folder, std::size_t keptRecords = KeptRecords,
                         std::uintmax_t keptBytes = KeptBytes)
        : folder_(std::move(folder)), keptRecords_(keptRecords), keptBytes_(keptBytes)
    {
    }

    const std::string& Folder() const { return folder_; }

    // The folder itself and every folder from `base` down to it (the ones
    // the tool makes when they are missing) must be the user's: in a folder
    // another account owns, that account could delete or rename the
    // records. Without a base, the folder alone is checked.
    void SetOwnedFrom(std::string base) { ownedFrom_ = std::move(base); }

    // Starts a record in a new temporary file; null with a reason in `error`
    // (one naming the folder another account owns, say).
    std::unique_ptr<RecordDraft> Begin(std::string& error) const;
    // Makes the draft a kept record under a name no other record has (two
    // tools finishing at once each keep theirs), then removes what is past
    // the limits and old leftovers. False with a reason in `error`; the
    // draft's file is gone then.
    bool Keep(RecordDraft& draft, std::string& error);
    // Begin, one Write, Keep.
    bool Save(std::string_view text, std::string& error);

    // The kept records and those of interrupted updates (not those being
    // written), oldest first by the time each was made. One dated in the
    // future (the clock was ahead then) counts as the oldest.
    std::vector<StoredRecord> List() const;

    // How a move is tried: a test may put in one of its own.
    using MoveCall = std::function<MoveResult(const std::string& from, const std::string& to, std::string& error)>;
    void SetMoveCall(MoveCall move) { move_ = std::move(move); }

private:
    void Prune(const std::string& keptName);
    // Each folder from the base down is the user's (those not made yet
    // pass when `skipMissing`); false with the refusal in `error`.
    bool FoldersAreUsers(bool skipMissing, std::string& error) const;

    std::string folder_;
    std::string ownedFrom_;
    std::size_t keptRecords_;
    std::uintmax_t keptBytes_;
    MoveCall move_ = MoveWithoutReplacing;
};

// True for a name RecordStore gives a kept record.
bool IsRecordFileName(const std::string& name);
// True for a name RecordStore gives a temporary file (also an older
// version's "update-...-NN.record.partial").
bool IsPartialFileName(const std::string& name);

// Where this user's records are kept: $XDG_STATE_HOME (an absolute path)
// or ~/.local/state, on Windows the local application data folder, each
// followed by "corvane-keyboard-update". Empty when none can be found.
std::string DefaultRecordFolder();
// The topmost folder of DefaultRecordFolder() that the tool makes when it
// is missing: $XDG_STATE_HOME, or ~/.local; empty on Windows (the local
// application data folder is the profile's own).
std::string DefaultRecordFolderBase();
// The store in DefaultRecordFolder(), its folders checked from
// DefaultRecordFolderBase() down.
RecordStore DefaultRecordStore();
