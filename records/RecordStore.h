#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One kept record file.
struct StoredRecord {
    std::string path;  // UTF-8
    std::string name;  // "update-20261216-171910-01.record"
    std::uintmax_t size = 0;
};

// The folder of kept records. File names are made here from the time of
// saving and a counter, never from anything in a record or a firmware
// file; only files named so are listed or removed.
class RecordStore {
public:
    // The newest KeptRecords stay, and older ones go while all together
    // take more than KeptBytes (the newest always stays).
    static constexpr std::size_t KeptRecords = 10;
    static constexpr std::uintmax_t KeptBytes = 32u << 20;

    explicit RecordStore(std::string folder, std::size_t keptRecords = KeptRecords,
                         std::uintmax_t keptBytes = KeptBytes)
        : folder_(std::move(folder)), keptRecords_(keptRecords), keptBytes_(keptBytes)
    {
    }

    const std::string& Folder() const { return folder_; }

    // Writes `text` as a new record (through a temporary file, so that a
    // record is whole or absent), then removes what is past the limits.
    // False with a reason in `error`.
    bool Save(const std::string& text, std::string& error);

    // The kept records, oldest first.
    std::vector<StoredRecord> List() const;

private:
    void Prune();

    std::string folder_;
    std::size_t keptRecords_;
    std::uintmax_t keptBytes_;
};

// True for a name RecordStore makes.
bool IsRecordFileName(const std::string& name);

// Where this user's records are kept: $XDG_STATE_HOME (an absolute path)
// or ~/.local/state, on Windows the local application data folder, each
// followed by "corvane-keyboard-update". Empty when none can be found.
std::string DefaultRecordFolder();
