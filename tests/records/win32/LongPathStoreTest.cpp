// The record store in a folder deeper than MAX_PATH (a long user or
// profile name under the local application data folder): records are
// kept, listed, pruned, read back and copied out like anywhere else.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "records/FolderFiles.h"
#include "records/RecordStore.h"
#include "records/RecordText.h"
#include "system/win32/WideText.h"
#include "tests/support/TempFolder.h"

namespace {

std::wstring Prefixed(const std::string& path) { return L"\\\\?\\" + WideFromUtf8(path); }

// Removes `folder` and everything in it, through the prefix: the ordinary
// calls cannot reach it.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((Prefixed(folder) + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::string path = folder + "\\" + Utf8FromWide(name);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) RemoveTree(path);
            else ::DeleteFileW(Prefixed(path).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(Prefixed(folder).c_str());
}

std::string RecordOf(const std::string& fileName)
{
    UpdateRecord record;
    record.toolVersion = "1.0.0";
    record.system = "windows";
    record.started = "2026-12-17T10:00:00Z";
    record.fileName = fileName;
    record.outcome = UpdateOutcome::Succeeded;
    return RecordText(record);
}

std::string ReadAll(const std::string& path)
{
    std::string reason;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenToRead(path, reason), std::fclose);
    EXPECT_TRUE(file) << reason;
    std::string bytes;
    char buffer[4096];
    for (std::size_t got; file && (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

// A file of the store's temporary kind, written two days ago.
void PlantOldLeftover(const std::string& path)
{
    const HANDLE file = ::CreateFileW(Prefixed(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= 2ull * 24 * 3600 * 10'000'000;  // 100 ns units
    const FILETIME then{time.LowPart, time.HighPart};
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &then));
    ::CloseHandle(file);
}

// A folder tree removed whole when the test ends, also after a failure.
struct RemovedTree {
    std::string root;
    ~RemovedTree() { RemoveTree(root); }
};

TEST(LongPathStore, KeepsListsPrunesAndReadsRecordsDeeperThanMaxPath)
{
    TempFolder temporary;
    const RemovedTree tree{temporary.Dir() + "\\深"};
    std::string folder = tree.root;
    for (int level = 0; level < 6; ++level) folder += "\\" + std::string(50, static_cast<char>('a' + level));
    const std::string records = folder + "\\corvane-keyboard-update";  // made by the store, parents too
    ASSERT_GT(WideFromUtf8(records).size(), static_cast<std::size_t>(MAX_PATH));

    RecordStore store(records, 2, 1u << 20);
    for (const char* name : {"first.dat", "second.dat", "third.dat"}) {
        std::string error;
        ASSERT_TRUE(store.Save(RecordOf(name), error)) << name << ": " << error;
    }
    // Two kept, the newest; each reads back whole.
    const std::vector<StoredRecord> kept = store.List();
    ASSERT_EQ(kept.size(), 2u);
    const char* expected[] = {"second.dat", "third.dat"};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_TRUE(IsRecordFileName(kept[i].name)) << kept[i].name;
        EXPECT_EQ(kept[i].size, RecordOf(expected[i]).size());
        UpdateRecord record;
        std::string error;
        ASSERT_TRUE(ReadRecordFile(kept[i].path, record, nullptr, error)) << kept[i].path << ": " << error;
        EXPECT_EQ(record.fileName, expected[i]);
    }
    // What `history --export` copies.
    EXPECT_EQ(ReadAll(kept[1].path), RecordOf("third.dat"));

    // The record of an update interrupted two days ago is pruned like the
    // others: the oldest, it goes with the next save.
    const std::string leftover = records + "\\update-20261215-101010-0123456789abcdef.partial";
    PlantOldLeftover(leftover);
    ASSERT_NE(::GetFileAttributesW(Prefixed(leftover).c_str()), INVALID_FILE_ATTRIBUTES);
    std::string error;
    ASSERT_TRUE(store.Save(RecordOf("fourth.dat"), error)) << error;
    EXPECT_EQ(::GetFileAttributesW(Prefixed(leftover).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(store.List().size(), 2u);
}

}  // namespace
