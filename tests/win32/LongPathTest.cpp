// Long and non-ASCII paths on Windows: the "\\?\" form for paths the
// ordinary calls cannot open, a real open of a firmware file deeper than
// MAX_PATH, and environment variables read wide.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "image/LockedFile.h"
#include "system/Environment.h"
#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"

namespace {

// "C:\" followed by as many "a" as make `length` characters in all.
std::wstring DrivePathOfLength(std::size_t length) { return L"C:\\" + std::wstring(length - 3, L'a'); }

TEST(LongPath, OnlyAbsolutePathsTooLongForTheOrdinaryCallsGetThePrefix)
{
    // The 300 characters alone exceed MAX_PATH, which is 260, so these three are too long whatever
    // surrounds them.
    const std::wstring deep = L"C:\\Users\\u\\" + std::wstring(300, L'x') + L"\\firmware.dat";
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(300, L'x') + L"\\firmware.dat";
    const std::wstring relative = std::wstring(300, L'x') + L"\\firmware.dat";
    struct Case {
        const char* what;
        std::wstring given;
        std::wstring expected;
    };
    // Relative forms stay as they are even when long, because the prefix turns off resolving
    // against a current folder or drive. A UNC path trades its two leading backslashes for
    // "\\?\UNC\". The DrivePathOfLength cases pin the boundary: LongPathFrom - 1 characters are
    // left alone, LongPathFrom gets the prefix.
    const Case cases[] = {
        {"a short drive path", L"C:\\Users\\u\\firmware.dat", L"C:\\Users\\u\\firmware.dat"},
        {"a short UNC path", L"\\\\server\\share\\firmware.dat", L"\\\\server\\share\\firmware.dat"},
        {"a long drive path", deep, L"\\\\?\\" + deep},
        {"a long UNC path", share, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'x') + L"\\firmware.dat"},
        {"a long relative path", relative, relative},
        {"a long path relative to the current drive's root", L"\\" + relative, L"\\" + relative},
        {"a long path relative to a drive's current folder", L"C:" + relative, L"C:" + relative},
        {"a long path already prefixed", L"\\\\?\\" + deep, L"\\\\?\\" + deep},
        {"a long device path", L"\\\\.\\" + relative, L"\\\\.\\" + relative},
        {"one short of the folder limit", DrivePathOfLength(LongPathFrom - 1), DrivePathOfLength(LongPathFrom - 1)},
        {"at the folder limit", DrivePathOfLength(LongPathFrom), L"\\\\?\\" + DrivePathOfLength(LongPathFrom)},
        {"exactly MAX_PATH", DrivePathOfLength(MAX_PATH), L"\\\\?\\" + DrivePathOfLength(MAX_PATH)},
        // The prefix turns off the system's clean-up of the name: it is done first.
        {"a long path with '/', '.' and '..'", L"C:/Users/u/./tmp/../" + relative, L"\\\\?\\C:\\Users\\u\\" + relative},
    };
    // Compared as UTF-8 so that a failure prints as readable text.
    for (const Case& c : cases) EXPECT_EQ(Utf8FromWide(LongPathForm(c.given)), Utf8FromWide(c.expected)) << c.what;
}

// A folder deeper than MAX_PATH in the temporary folder, made and removed
// through the prefix.
class DeepFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temporary[MAX_PATH];
        ASSERT_GT(::GetTempPathW(MAX_PATH, temporary), 0u);
        ::CreateDirectoryW(temporary, nullptr);  // a new wine prefix may not have it yet
        // GetTempPathW ends its result with a backslash, so the name is appended directly. The
        // process ID keeps test runs going on at the same time apart.
        std::wstring path = std::wstring(temporary) + L"corvane-深-" + std::to_wstring(::GetCurrentProcessId());
        // Level 0 is the folder just named; the six below it add 51 characters each, 306 in all,
        // which passes MAX_PATH however short the temporary folder is. CreateDirectoryW makes only
        // the last folder of a path, hence one call per level.
        for (int level = 0; level < 7; ++level) {
            if (level > 0) path += L"\\" + std::wstring(50, static_cast<wchar_t>(L'a' + level));
            ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr) ||
                        ::GetLastError() == ERROR_ALREADY_EXISTS)
                << "level " << level << ", error " << ::GetLastError();
            // Noted as soon as it exists, so TearDown also removes a tree that a failed assertion
            // left half built.
            folders_.push_back(path);
        }
        folder = Utf8FromWide(path);
        ASSERT_GT(path.size(), static_cast<std::size_t>(MAX_PATH));
    }
    void TearDown() override
    {
        // Files go first and folders from the deepest up, because RemoveDirectoryW removes only
        // empty folders.
        for (const std::string& file : files_) ::DeleteFileW((L"\\\\?\\" + WideFromUtf8(file)).c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
    }
    // Returns the path without the prefix, so the code under test has to add it. The member hides
    // the system call of the same name, which is why that one is called with "::".
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = folder + "\\" + name;
        const HANDLE file = ::CreateFileW((L"\\\\?\\" + WideFromUtf8(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Not an ASSERT, which needs a function returning void.
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
        files_.push_back(path);
        return path;
    }

    std::string folder;  // UTF-8, without the prefix, as a user would give it

private:
    std::vector<std::wstring> folders_;
    std::vector<std::string> files_;
};

TEST_F(DeepFolder, AFirmwareFileDeeperThanMaxPathOpensAndReads)
{
    const std::string path = WriteFile("固件.dat", "0123456789");
    // WriteFile has closed its own handle by now; that handle shared nothing and would have
    // blocked this open.
    LockedFile file(path);
    ASSERT_TRUE(file.IsOpen()) << path.size() << " bytes of path";
    EXPECT_EQ(file.Length(), 10u);
    std::uint8_t bytes[4] = {};
    // Four bytes from offset 3 of "0123456789" are "3456", which shows that the offset is
    // honoured.
    ASSERT_TRUE(file.ReadAt(3, bytes, 4));
    EXPECT_EQ(std::string(bytes, bytes + 4), "3456");
}

TEST(Environment, AVariableWithAChineseFolderIsReadWhole)
{
    // Characters outside many ANSI code pages, which a narrow read of the environment could turn
    // into question marks.
    const std::wstring value = L"C:\\用户\\固件\\trace.txt";
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CORVANE_TEST_PATH", value.c_str()));
    EXPECT_EQ(EnvironmentText("CORVANE_TEST_PATH"), Utf8FromWide(value));
    // A null value deletes the variable, and an unset variable must read as empty text.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"CORVANE_TEST_PATH", nullptr));
    EXPECT_EQ(EnvironmentText("CORVANE_TEST_PATH"), "");
}

}  // namespace
