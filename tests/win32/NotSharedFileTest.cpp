// The firmware file on Windows: opened not shared, regular files only, and
// names outside the ANSI code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "image/FirmwareFile.h"
#include "image/LockedFile.h"
#include "system/win32/WideText.h"

namespace {

// Gives each test a fresh ten-byte file. Tests reuse the same name one after another, so TearDown
// must delete it, and a test closes its own handles before it ends.
class NotSharedFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH];
        ASSERT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
        // GetTempPathW returns a folder with its trailing backslash, so the name is appended
        // directly. The process id keeps test processes running at the same time apart.
        path = Utf8FromWide(folder) + "corvane-固件-" + std::to_string(::GetCurrentProcessId()) + ".dat";
        // The stream is a temporary: it is flushed and closed at the end of this statement. If it
        // stayed open, the not-shared opens in the tests would fail.
        std::ofstream(WideFromUtf8(path).c_str(), std::ios::binary) << "0123456789";
    }
    void TearDown() override { ::DeleteFileW(WideFromUtf8(path).c_str()); }

    // `share` is what this handle tolerates from others. The open also needs every handle already
    // on the file to allow reading.
    HANDLE OpenForReading(DWORD share)
    {
        return ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    std::string path;
};

TEST_F(NotSharedFile, WhileOpenNobodyElseMayOpenItAndItIsReadFromTheGivenOffset)
{
    {
        LockedFile file(path);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Length(), 10u);
        std::uint8_t bytes[4] = {};
        // Offset 6 plus 4 bytes ends exactly at the length of 10, the last range that fits. Offset
        // 8 would need bytes 8 to 11.
        ASSERT_TRUE(file.ReadAt(6, bytes, 4));
        EXPECT_EQ(std::string(bytes, bytes + 4), "6789");
        EXPECT_FALSE(file.ReadAt(8, bytes, 4));  // past the end

        // Grants every kind of sharing, so a refusal can only come from the share mode of `file`.
        const HANDLE other = OpenForReading(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(LockedFile(path).IsOpen());
    }
    const HANDLE after = OpenForReading(FILE_SHARE_READ);  // closing gave it back
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    ::CloseHandle(after);
}

TEST_F(NotSharedFile, AFileAnotherProgramHasOpenIsNotOpened)
{
    // This handle lets others read and write, so the refusal below comes from LockedFile not
    // sharing in turn.
    const HANDLE other = OpenForReading(FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(LockedFile(path).IsOpen());
    ::CloseHandle(other);
    EXPECT_TRUE(LockedFile(path).IsOpen());
}

// A scanner or a sync client holding the file: a sharing violation, told
// apart from every other failure, tried again, and then named.
TEST_F(NotSharedFile, AFileAnotherProgramHoldsIsTriedAgainThenNamedAsHeld)
{
    const HANDLE other = OpenForReading(FILE_SHARE_READ);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const LockedFile held(path);
    EXPECT_TRUE(held.HeldByAnother());
    EXPECT_EQ(held.OpenError(), "another program has it open");
    FirmwareImage firmware;
    // `other` stays open throughout the call, so none of the attempts can succeed.
    EXPECT_EQ(ReadFirmwareImage(path, firmware, nullptr, nullptr, HeldFileWait{300, 50}),
              ImageReadResult::HeldByAnother);
    EXPECT_EQ(firmware.openError, "another program has it open");
    ::CloseHandle(other);

    const LockedFile missing(path + ".missing");
    EXPECT_FALSE(missing.HeldByAnother());
    EXPECT_FALSE(missing.OpenError().empty());
    EXPECT_EQ(missing.OpenError().find("another program"), std::string::npos) << missing.OpenError();
}

TEST_F(NotSharedFile, OnlyRegularFilesAreOpened)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    EXPECT_FALSE(LockedFile(Utf8FromWide(folder)).IsOpen());  // a folder
    EXPECT_FALSE(LockedFile("NUL").IsOpen());                   // a device
    EXPECT_FALSE(LockedFile(path + ".missing").IsOpen());       // never created
    // The refused open must not have left a new file behind, as a create-if-missing open would.
    EXPECT_EQ(::GetFileAttributesW(WideFromUtf8(path + ".missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
