#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "records/RecordStore.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(RecordStore, KeepsTheNewestWithinCountAndSize)
{
    TempFolder folder;
    const std::string dir = folder.Path("records");  // made by the first save
    RecordStore store(dir, 3, 250);
    std::string error;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.Save("record " + std::to_string(i) + "\n", error)) << error;
    std::vector<StoredRecord> kept = store.List();
    ASSERT_EQ(kept.size(), 3u);
    const auto text = [](const StoredRecord& record) {
        std::ifstream in(record.path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(kept[0]), "record 2\n");
    EXPECT_EQ(text(kept[2]), "record 4\n");
    for (const StoredRecord& record : kept) EXPECT_TRUE(IsRecordFileName(record.name)) << record.name;

    // Past the size bound older ones go; the newest stays even alone over it.
    ASSERT_TRUE(store.Save(std::string(240, 'a'), error));
    EXPECT_EQ(store.List().size(), 2u);
    ASSERT_TRUE(store.Save(std::string(400, 'b'), error));
    kept = store.List();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].size, 400u);
}

TEST(RecordStore, TouchesOnlyFilesItNamed)
{
    TempFolder folder;
    RecordStore store(folder.Dir(), 1, 1000);
    for (const char* name : {"notes.txt", "update-2026.record", "update-20261216-171910-01.record.partial"})
        std::ofstream(folder.Path(name)) << "mine";
    std::string error;
    ASSERT_TRUE(store.Save("one\n", error));
    ASSERT_TRUE(store.Save("two\n", error));
    EXPECT_EQ(store.List().size(), 1u);
    for (const char* name : {"notes.txt", "update-2026.record", "update-20261216-171910-01.record.partial"})
        EXPECT_TRUE(std::filesystem::exists(folder.Path(name))) << name;
}

TEST(RecordStore, SaysWhyWhenTheFolderCannotBeMade)
{
    TempFolder folder;
    std::ofstream(folder.Path("file")) << "in the way";
    RecordStore store(folder.Path("file") + "/records");
    std::string error;
    EXPECT_FALSE(store.Save("record\n", error));
    EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
    EXPECT_FALSE(RecordStore("").Save("record\n", error));
}

TEST(RecordStore, RecordFileNames)
{
    EXPECT_TRUE(IsRecordFileName("update-20261216-171910-00.record"));
    for (const char* name : {"update-20261216-171910-0.record", "update-2026121x-171910-00.record",
                             "../update-20261216-171910-00.record", "update-20261216-171910-00.recordx", ""})
        EXPECT_FALSE(IsRecordFileName(name)) << name;
}

}  // namespace
