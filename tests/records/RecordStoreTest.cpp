#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "records/PrivateFiles.h"
#include "records/RecordStore.h"
#include "records/UtcNow.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(RecordStore, KeepsTheNewestWithinCountAndSize)
{
    TempFolder folder;
    const std::string dir = folder.Path("records");  // made by the first save
    RecordStore store(dir, 3, 250);
    std::string error;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.Save("record " + std::to_string(i) + "\n", error)) << error;
    std::vector<StoredRecord> kept = store.List();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(Text(kept[0].path), "record 2\n");
    EXPECT_EQ(Text(kept[2].path), "record 4\n");
    for (const StoredRecord& record : kept) EXPECT_TRUE(IsRecordFileName(record.name)) << record.name;

    // Past the size bound older ones go; the newest stays even alone over it.
    ASSERT_TRUE(store.Save(std::string(240, 'a'), error));
    EXPECT_EQ(store.List().size(), 2u);
    ASSERT_TRUE(store.Save(std::string(400, 'b'), error));
    kept = store.List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size, 400u);
    // No temporary file stays behind.
    EXPECT_EQ(Names(dir).size(), 1u);
}

TEST(RecordStore, TouchesOnlyFilesItNamed)
{
    TempFolder folder;
    RecordStore store(folder.Dir(), 1, 1000);
    for (const char* name : {"notes.txt", "update-2026.record", "notes.partial"}) std::ofstream(folder.Path(name)) << "mine";
    // A temporary file another update is still writing.
    PrivateFile running;
    std::string error;
    ASSERT_TRUE(running.Create(folder.Path("update-20261216-171910-0123456789abcdef.partial"), error)) << error;
    ASSERT_TRUE(store.Save("one\n", error));
    ASSERT_TRUE(store.Save("two\n", error));
    ASSERT_EQ(store.List().size(), 1u) << "the running update's file is not a record yet";
    EXPECT_FALSE(store.List()[0].interrupted);
    for (const char* name :
         {"notes.txt", "update-2026.record", "notes.partial", "update-20261216-171910-0123456789abcdef.partial"})
        EXPECT_TRUE(fs::exists(folder.Path(name))) << name;
}

// The temporary file an interrupted update left is its record: listed as
// interrupted however old it is, and pruned like the others, oldest first.
TEST(RecordStore, KeepsListsAndPrunesTheRecordsOfInterruptedUpdates)
{
    TempFolder folder;
    RecordStore store(folder.Dir(), 3, 1u << 20);
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        fs::file_time_type modified;
        bool interrupted;
        bool staysAfterTwoSaves;  // three kept: the two saved and the newest before them
    } cases[] = {
        {"update-20261216-171910-01.record.partial", now - std::chrono::hours(72), true, false},  // an older version's
        {"update-20261216-171910-0123456789abcdef.partial", now - std::chrono::hours(48), true, false},
        {"update-20261216-171911-00.record", now - std::chrono::hours(30), false, false},
        {"update-20261216-171912-0123456789abcdef.partial", now - std::chrono::hours(25), true, true},
    };
    for (const auto& row : cases) {
        std::ofstream(folder.Path(row.name)) << "cut off";
        fs::last_write_time(folder.Path(row.name), row.modified);
    }
    const std::vector<StoredRecord> listed = store.List();
    ASSERT_EQ(listed.size(), std::size(cases));
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].name, cases[i].name) << "oldest first";
        EXPECT_EQ(listed[i].interrupted, cases[i].interrupted) << cases[i].name;
    }
    std::string error;
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    for (const auto& row : cases) EXPECT_EQ(fs::exists(folder.Path(row.name)), row.staysAfterTwoSaves) << row.name;
    EXPECT_EQ(store.List().size(), 3u);
}

// A record made while the clock was ahead (named and dated in a later year)
// is not "the newest" for ever after: the record just written stays, and
// the future-dated one goes first.
TEST(RecordStore, PrunesByTheTimeMadeAndKeepsTheRecordJustWritten)
{
    TempFolder folder;
    RecordStore store(folder.Dir(), 2, 1u << 20);
    const auto future = fs::file_time_type::clock::now() + std::chrono::hours(24 * 365 * 3);
    for (const char* name : {"update-20291216-171910-00.record", "update-20291216-171910-01.record"}) {
        std::ofstream(folder.Path(name)) << "from the future\n";
        fs::last_write_time(folder.Path(name), future);
    }
    std::string error;
    ASSERT_TRUE(store.Save("today\n", error)) << error;
    std::vector<StoredRecord> kept = store.List();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(Text(kept.back().path), "today\n");  // the newest, number 1 in `history`
    ASSERT_TRUE(store.Save("tomorrow\n", error)) << error;
    kept = store.List();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(Text(kept[0].path), "today\n");
    EXPECT_EQ(Text(kept[1].path), "tomorrow\n");

    // Alone over the size bound, the record just written stays.
    RecordStore tiny(folder.Dir(), 1, 1);
    ASSERT_TRUE(tiny.Save("too big\n", error)) << error;
    kept = tiny.List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Text(kept[0].path), "too big\n");
}

// Updates that end at the same moment each keep their record.
TEST(RecordStore, EverySaveAtOnceKeepsItsRecord)
{
    constexpr int Savers = 8;
    for (int round = 0; round < 5; ++round) {
        TempFolder folder;
        RecordStore store(folder.Dir(), 100, 1u << 20);
        std::latch start(Savers);
        std::vector<std::thread> threads;
        std::vector<std::string> errors(Savers);
        for (int i = 0; i < Savers; ++i)
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                RecordStore(folder.Dir(), 100, 1u << 20).Save("record " + std::to_string(i) + "\n", errors[i]);
            });
        for (std::thread& thread : threads) thread.join();
        std::set<std::string> texts;
        for (const StoredRecord& record : store.List()) texts.insert(Text(record.path));
        EXPECT_EQ(texts.size(), static_cast<std::size_t>(Savers)) << "round " << round;
        for (const std::string& error : errors) EXPECT_EQ(error, "");
    }
}

// An antivirus scanner holds the new file for a moment: the move is tried
// again; held for good, the save fails with the reason and leaves nothing.
TEST(RecordStore, TriesAHeldMoveAgainForAMoment)
{
    TempFolder folder;
    RecordStore store(folder.Dir());
    int calls = 0;
    store.SetMoveCall([&](const std::string& from, const std::string& to, std::string& reason) {
        if (++calls <= 3) {
            reason = "cannot write " + to + ": The process cannot access the file";
            return MoveResult::Held;
        }
        return MoveWithoutReplacing(from, to, reason);
    });
    std::string error;
    ASSERT_TRUE(store.Save("held a moment\n", error)) << error;
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(store.List().size(), 1u);

    RecordStore held(folder.Path("held"));
    held.SetMoveCall([](const std::string&, const std::string& to, std::string& reason) {
        reason = "cannot write " + to + ": The process cannot access the file";
        return MoveResult::Held;
    });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(held.Save("held for good\n", error));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_NE(error.find("The process cannot access the file"), std::string::npos) << error;
    EXPECT_TRUE(Names(folder.Path("held")).empty());
}

// The file calls themselves, on both systems: a new file is never one that
// exists, and a move never replaces one.
TEST(RecordStore, FileCallsNeitherReuseNorReplace)
{
    TempFolder folder;
    std::ofstream(folder.Path("kept"), std::ios::binary) << "kept\n";
    std::string error;
    PrivateFile file;
    EXPECT_FALSE(file.Create(folder.Path("kept"), error));
    EXPECT_NE(error.find(folder.Path("kept") + ": "), std::string::npos) << error;  // the path and the reason
    ASSERT_TRUE(file.Create(folder.Path("new"), error)) << error;
    ASSERT_TRUE(file.Write("new\n", 4, error)) << error;
    ASSERT_TRUE(file.Close(error)) << error;
    EXPECT_EQ(MoveWithoutReplacing(folder.Path("new"), folder.Path("kept"), error), MoveResult::NameTaken);
    EXPECT_EQ(Text(folder.Path("kept")), "kept\n");
    EXPECT_EQ(MoveWithoutReplacing(folder.Path("new"), folder.Path("moved"), error), MoveResult::Moved) << error;
    EXPECT_EQ(Text(folder.Path("moved")), "new\n");
    EXPECT_FALSE(fs::exists(folder.Path("new")));
}

TEST(RecordStore, SaysWhyWhenTheFolderCannotBeMade)
{
    TempFolder folder;
    std::ofstream(folder.Path("file")) << "in the way";
    RecordStore store(folder.Path("file") + "/records");
    std::string error;
    EXPECT_FALSE(store.Save("record\n", error));
    EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
#ifndef _WIN32
    EXPECT_NE(error.find(std::strerror(ENOTDIR)), std::string::npos) << error;
#endif
    EXPECT_FALSE(RecordStore("").Save("record\n", error));
}

#ifndef _WIN32
// A link planted in the folder at a name the store may use is neither
// followed nor replaced: the file it points to keeps its bytes.
TEST(RecordStore, FollowsAndReplacesNoPlantedLink)
{
    TempFolder folder;
    const std::string dir = folder.Path("records");
    std::ofstream(folder.Path("victim")) << "precious\n";
    fs::create_directory(dir);
    // This second's and the next's names: a temporary name of the old kind
    // (followed by a truncating open) and a record name (replaced by rename).
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> links;
    for (std::time_t second = now; second <= now + 1; ++second) {
        std::tm utc{};
        gmtime_r(&second, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
        for (const char* counter : {"00", "01"}) {
            const std::string name = std::string("update-") + stamp + "-" + counter + ".record";
            fs::create_symlink(folder.Path("victim"), dir + "/" + name + ".partial");
            fs::create_symlink(folder.Path("missing"), dir + "/" + name);
            links.push_back(dir + "/" + name);
            links.push_back(dir + "/" + name + ".partial");
        }
    }
    RecordStore store(dir);
    std::string error;
    ASSERT_TRUE(store.Save("the record\n", error)) << error;
    EXPECT_EQ(Text(folder.Path("victim")), "precious\n");
    EXPECT_FALSE(fs::exists(folder.Path("missing")));
    for (const std::string& link : links) EXPECT_TRUE(fs::is_symlink(link)) << link;
    const std::vector<StoredRecord> kept = store.List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(Text(kept[0].path), "the record\n");

    // The file call itself refuses a link, dangling or not.
    PrivateFile file;
    EXPECT_FALSE(file.Create(links[0], error));
    EXPECT_FALSE(file.Create(links[1], error));
    EXPECT_NE(error.find(std::strerror(EEXIST)), std::string::npos) << error;
}

TEST(RecordStore, RecordsAndTheirFolderAreTheOwnersAlone)
{
    TempFolder folder;
    const std::string dir = folder.Path("records");
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0755);  // as an older version left it
    RecordStore store(dir);
    std::string error;
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    struct stat status{};
    ASSERT_EQ(::stat(dir.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(store.List().at(0).path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}
#endif

TEST(RecordStore, RecordFileNames)
{
    EXPECT_TRUE(IsRecordFileName("update-20261216-171910-00.record"));
    for (const char* name : {"update-20261216-171910-0.record", "update-2026121x-171910-00.record",
                             "../update-20261216-171910-00.record", "update-20261216-171910-00.recordx", ""})
        EXPECT_FALSE(IsRecordFileName(name)) << name;
    EXPECT_TRUE(IsPartialFileName("update-20261216-171910-0123456789abcdef.partial"));
    for (const char* name : {"update-../x.partial", "update-20261216.record", "notes.partial", "update-A.partial"})
        EXPECT_FALSE(IsPartialFileName(name)) << name;
}

}  // namespace
