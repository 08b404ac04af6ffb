// A signed firmware file in a folder deeper than MAX_PATH: its signature and
// the bytes after its image are read through the long-path form, like the
// file itself, so it verifies as signed, and "only signed firmware" lets it
// go.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "image/FirmwareFile.h"
#include "system/win32/LongPath.h"
#include "system/win32/WideText.h"
#include "tests/support/TempFolder.h"
#include "tests/trust/TrustFixtures.h"
#include "trust/FirmwareTrust.h"

namespace {

// Builds a folder chain too deep for plain Win32 paths, puts a firmware file and its signature at
// the bottom, then reads, verifies and judges the file there. The helpers pass each path through
// LongPathForm just before the Win32 call. The key and policy are set before LoadFirmwareTrust,
// whose result serves both the signature check and the decision.
bool MakeFolder(const std::string& path)
{
    return ::CreateDirectoryW(LongPathForm(WideFromUtf8(path)).c_str(), nullptr) != 0;
}

// CREATE_NEW makes this fail if the file already exists, and a short write counts as failure too.
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const HANDLE file = ::CreateFileW(LongPathForm(WideFromUtf8(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool whole = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    ::CloseHandle(file);
    return whole;
}

// Works depth first, because RemoveDirectoryW removes only an empty folder. Failed deletions are
// not reported.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(LongPathForm(folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Without this skip, "." would recurse into the same folder without end and ".." would
            // climb out of the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) RemoveTree(path);
            else ::DeleteFileW(LongPathForm(path).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::RemoveDirectoryW(LongPathForm(folder).c_str());
}

}  // namespace

TEST(LongPathSignature, ASignedFileDeeperThanMaxPathVerifiesAsSigned)
{
    TempFolder folder;
    TestTrustRoot root(folder.Path("trust"));
    root.AddKey("maker.pub", ReadFixture("maker.pub"));
    root.SetPolicy("RequireSignedFirmware", "yes");
    std::string deep = folder.Path("deep");
    ASSERT_TRUE(MakeFolder(deep));
    // MAX_PATH is 260, so the loop runs until the length is at least 280. Each pass adds 41, so a
    // start of 60 gives 101, 142, 183, 224, 265, 306. CreateDirectoryW makes one level at a time,
    // hence the call per pass.
    while (deep.size() < MAX_PATH + 20) {
        deep += "\\" + std::string(40, 'd');
        ASSERT_TRUE(MakeFolder(deep)) << deep.size();
    }
    const std::string path = deep + "\\fw.dat";
    ASSERT_GT(path.size(), std::size_t{MAX_PATH});
    ASSERT_TRUE(WriteWhole(path, ReadFixture("fw.dat")));
    ASSERT_TRUE(WriteWhole(path + ".minisig", ReadFixture("fw.dat.minisig")));

    const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
    FirmwareImage firmware;
    ASSERT_EQ(ReadFirmwareImage(path, firmware), ImageReadResult::Ok);
    EXPECT_EQ(std::string(firmware.tail.bytes.begin(), firmware.tail.bytes.end()), "end");
    const SignatureVerdict verdict =
        CheckFirmwareSignature(trust, path, firmware.header, firmware.image, firmware.tail);
    EXPECT_EQ(verdict.state, SignatureState::Valid);
    EXPECT_EQ(verdict.signer, "Corvane Test Maker, firmware 1.05");
    EXPECT_EQ(DecideOnSignature(trust, verdict), TrustDecision::Go);
    RemoveTree(WideFromUtf8(folder.Path("deep")));
}
