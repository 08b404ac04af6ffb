#include "records/RecordStore.h"
#include "records/UtcNow.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "system/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Prefix = "update-";
constexpr std::string_view Suffix = ".record";
constexpr int MaxSameSecond = 100;

// "YYYYMMDD-HHMMSS" now, in UTC.
std::string TimeStamp() { return UtcNowText("%Y%m%d-%H%M%S"); }

// "update-YYYYMMDD-HHMMSS-NN.record": names sort by age, also within one
// second, where NN counts on past the records already there.
std::string RecordFileName(const std::string& stamp, int counter)
{
    char counterText[8];
    std::snprintf(counterText, sizeof counterText, "%02d", counter);
    return std::string(Prefix) + stamp + "-" + counterText + std::string(Suffix);
}

bool WriteWhole(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

bool IsRecordFileName(const std::string& name)
{
    // update-YYYYMMDD-HHMMSS-NN.record
    constexpr std::size_t Length = 7 + 8 + 1 + 6 + 1 + 2 + 7;
    if (name.size() != Length || name.rfind(Prefix, 0) != 0 || name.substr(Length - Suffix.size()) != Suffix)
        return false;
    for (std::size_t i = Prefix.size(); i < Length - Suffix.size(); ++i) {
        const bool dash = i == 15 || i == 22;
        if (dash ? name[i] != '-' : !std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

bool RecordStore::Save(const std::string& text, std::string& error)
{
    if (folder_.empty()) {
        error = "no folder for records (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    const fs::path folder = PathFromUtf8(folder_);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = "cannot make " + folder_ + ": " + code.message();
        return false;
    }
    const std::string stamp = TimeStamp();
    int counter = 0;
    for (const StoredRecord& kept : List())
        if (kept.name.compare(Prefix.size(), stamp.size(), stamp) == 0)
            counter = std::max(counter, std::stoi(kept.name.substr(Prefix.size() + stamp.size() + 1, 2)) + 1);
    for (; counter < MaxSameSecond; ++counter) {
        const fs::path target = folder / RecordFileName(stamp, counter);
        if (fs::exists(target, code)) continue;
        fs::path temporary = target;
        temporary += ".partial";
        if (!WriteWhole(temporary, text)) {
            fs::remove(temporary, code);
            error = "cannot write " + Utf8FromPath(temporary);
            return false;
        }
        fs::rename(temporary, target, code);
        if (code) {
            fs::remove(temporary, code);
            error = "cannot write " + Utf8FromPath(target);
            return false;
        }
        Prune();
        return true;
    }
    error = "too many records in one second in " + folder_;
    return false;
}

std::vector<StoredRecord> RecordStore::List() const
{
    std::vector<StoredRecord> records;
    std::error_code code;
    if (folder_.empty()) return records;
    for (fs::directory_iterator it(PathFromUtf8(folder_), code), end; !code && it != end; it.increment(code)) {
        const std::string name = Utf8FromPath(it->path().filename());
        if (!IsRecordFileName(name) || !it->is_regular_file(code)) continue;
        records.push_back({Utf8FromPath(it->path()), name, it->file_size(code)});
    }
    std::sort(records.begin(), records.end(),
              [](const StoredRecord& a, const StoredRecord& b) { return a.name < b.name; });
    return records;
}

void RecordStore::Prune()
{
    std::vector<StoredRecord> records = List();
    std::uintmax_t total = 0;
    for (const StoredRecord& record : records) total += record.size;
    std::size_t oldest = 0;
    while (records.size() - oldest > 1 &&
           (records.size() - oldest > keptRecords_ || total > keptBytes_)) {
        std::error_code code;
        fs::remove(PathFromUtf8(records[oldest].path), code);
        total -= records[oldest].size;
        ++oldest;
    }
}
