// The record store's Linux calls through their table: the order that makes
// a kept record survive a power cut, and the owner of each folder a record
// would go into.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "records/RecordStore.h"
#include "records/linux/StoreCalls.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::string> g_calls;
std::set<std::string> g_foreign;  // folders another account owns, as stat answers

ssize_t LoggedWrite(int fd, const void* bytes, size_t count)
{
    g_calls.push_back("write");
    return SystemStoreCalls().write(fd, bytes, count);
}

int LoggedFsync(int fd)
{
    struct stat status{};
    ::fstat(fd, &status);
    g_calls.push_back(S_ISDIR(status.st_mode) ? "fsync dir" : "fsync file");
    return SystemStoreCalls().fsync(fd);
}

int LoggedRename(const char* from, const char* to)
{
    g_calls.push_back("rename");
    return SystemStoreCalls().renameNoReplace(from, to);
}

int ForeignStat(const char* path, struct stat* status)
{
    const int result = SystemStoreCalls().stat(path, status);
    if (result == 0 && g_foreign.count(path) != 0) status->st_uid = ::geteuid() + 1;
    return result;
}

// Puts the system's calls back whatever the test did.
class StoreCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_foreign.clear();
    }
    void TearDown() override { RecordStoreCalls() = SystemStoreCalls(); }
};

TEST_F(StoreCallsTest, AKeptRecordsNameReachesTheDiskBeforeItIsReported)
{
    const TempFolder folder;
    RecordStore store(folder.Path("records"));
    StoreCalls& calls = RecordStoreCalls();
    calls.write = LoggedWrite;
    calls.fsync = LoggedFsync;
    calls.renameNoReplace = LoggedRename;
    std::string error;
    ASSERT_TRUE(store.Save("record\n", error)) << error;
    // The bytes, then the file synced, then its name, then the folder
    // that holds the name synced: only then is it kept.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"write", "fsync file", "rename", "fsync dir"}));
}

struct OwnerCase {
    const char* name;
    std::vector<std::string> foreign;  // below the test's folder
    const char* refusedFolder;         // named in the refusal; null: the record is kept
};

class FolderOwners : public StoreCallsTest, public ::testing::WithParamInterface<OwnerCase> {};

// The records go to local/state/corvane-keyboard-update, checked from local
// (the base: ~/.local or $XDG_STATE_HOME, which the tool makes when it is
// missing) down.
TEST_P(FolderOwners, ARecordGoesOnlyWhereNoOtherAccountOwnsAFolder)
{
    const TempFolder folder;
    const std::string records = folder.Path("local/state/corvane-keyboard-update");
    RecordStore store(records);
    store.SetOwnedFrom(folder.Path("local"));
    for (const std::string& name : GetParam().foreign) g_foreign.insert(name.empty() ? folder.Dir() : folder.Path(name));
    RecordStoreCalls().stat = ForeignStat;
    std::string error;
    const bool kept = store.Save("record\n", error);
    if (GetParam().refusedFolder == nullptr) {
        EXPECT_TRUE(kept) << error;
        EXPECT_EQ(store.List().size(), 1u);
        return;
    }
    EXPECT_FALSE(kept);
    EXPECT_EQ(error, "no record is kept in " + records + ": " + folder.Path(GetParam().refusedFolder) +
                         " belongs to another account (user ID " + std::to_string(::geteuid() + 1) +
                         "), which could delete or rename the records in it");
    EXPECT_TRUE(store.List().empty());
    std::error_code code;
    EXPECT_TRUE(std::filesystem::is_empty(records, code)) << "nothing written there";
}

INSTANTIATE_TEST_SUITE_P(
    Owners, FolderOwners,
    ::testing::Values(OwnerCase{"AllTheUsers", {}, nullptr},
                      OwnerCase{"RecordFolder", {"local/state/corvane-keyboard-update"},
                                "local/state/corvane-keyboard-update"},
                      OwnerCase{"OnTheWay", {"local/state"}, "local/state"},
                      OwnerCase{"Base", {"local"}, "local"},
                      OwnerCase{"BaseAndRecordFolder", {"local", "local/state/corvane-keyboard-update"},
                                "local/state/corvane-keyboard-update"},
                      OwnerCase{"AboveTheBase", {""}, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
