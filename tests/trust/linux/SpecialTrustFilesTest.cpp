// A FIFO, a folder, a device or an oversized file where a trusted key or
// the policy goes: each is left out at once, with a warning that says why
// (a key) or the policy's safe reading (the policy file). Nothing here may
// wait: a stuck read would hold the test until ctest's timeout ends it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/TempFolder.h"
#include "tests/trust/TrustFixtures.h"
#include "trust/FirmwareTrust.h"

namespace {

struct Plant {
    const char* name;
    std::function<bool(const std::string&)> make;
    std::string why;
};

std::vector<Plant> Plants(std::size_t limit)
{
    return {
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, "not a regular file"},
        {"a folder", [](const std::string& p) { return mkdir(p.c_str(), 0755) == 0; }, "not a regular file"},
        // Key and policy files are never read through a link.
        {"a link to a device", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; },
         "Too many levels of symbolic links"},
        {"an oversized file",
         [limit](const std::string& p) {
             std::ofstream(p, std::ios::binary) << std::string(limit + 1, '#');
             return chmod(p.c_str(), 0644) == 0;
         },
         "larger than " + std::to_string(limit) + " bytes"},
    };
}

bool Holds(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST(SpecialTrustFiles, AKeyFileThatIsNotASmallRegularFileIsLeftOut)
{
    for (const Plant& plant : Plants(4096)) {
        SCOPED_TRACE(plant.name);
        TempFolder folder;
        TestTrustRoot root(folder.Path("trust"));
        root.AddKey("maker.pub", ReadFixture("maker.pub"));
        const std::string planted = root.Locations().keyFolder + "/planted.pub";
        ASSERT_TRUE(plant.make(planted));
        const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
        EXPECT_EQ(trust.keys.size(), 1u);  // the maker's, beside it, still counts
        EXPECT_TRUE(Holds(trust.warnings, planted + ": " + plant.why + ", key ignored"))
            << ::testing::PrintToString(trust.warnings);
    }
}

TEST(SpecialTrustFiles, APolicyFileThatIsNotASmallRegularFileTakesTheSafeReadings)
{
    for (const Plant& plant : Plants(64 * 1024)) {
        SCOPED_TRACE(plant.name);
        TempFolder folder;
        TestTrustRoot root(folder.Path("trust"));
        ASSERT_TRUE(plant.make(root.Locations().policyFile));
        const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
        EXPECT_TRUE(trust.policy.requireSignedFirmware.value);
        EXPECT_FALSE(trust.policy.keepUpdateRecords.value);
        EXPECT_FALSE(trust.policy.allowWirelessUpdates.value);
        EXPECT_TRUE(Holds(trust.policy.problems, root.Locations().policyFile + ": " + plant.why))
            << ::testing::PrintToString(trust.policy.problems);
    }
}

// Whoever can write the folder that holds policy.conf can remove the file
// and have the defaults: such a folder (or one above it that could rename
// it) leaves every setting at its safe reading, file or no file.
TEST(SpecialTrustFiles, APolicyFolderOthersCanChangeTakesTheSafeReadings)
{
    const struct Case {
        const char* name;
        bool policyFile;
        bool folderOpen;
        bool parentOpen;
        bool otherOwner;
        const char* openOne;  // "" when the policy is read as usual
        const char* why;
    } cases[] = {
        {"folder writable by all, file removed", false, true, false, false, "trust", "writable by group or others"},
        {"folder writable by all, file there", true, true, false, false, "trust", "writable by group or others"},
        {"folder above writable by all", false, false, true, false, "", "writable by group or others"},
        {"folder owned by another user", false, false, false, true, "trust", "owned by user 4321, not by root"},
        {"folder the administrator's alone, no file: the defaults", false, false, false, false, nullptr, ""},
        {"folder the administrator's alone, file there", true, false, false, false, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
        TempFolder folder;
        TestTrustRoot root(folder.Path("trust"));
        if (c.policyFile) root.SetPolicy("RequireSignedFirmware", "no");
        const std::string policyFolder = folder.Path("trust");
        if (c.folderOpen) chmod(policyFolder.c_str(), 0777);
        if (c.parentOpen) chmod(folder.Dir().c_str(), 0777);
        if (c.otherOwner) {
            ASSERT_EQ(chown(policyFolder.c_str(), 4321, 4321), 0);
        }
        const FirmwareTrust trust = LoadFirmwareTrust(root.Locations());
        if (c.openOne == nullptr) {
            EXPECT_FALSE(trust.policy.requireSignedFirmware.value);
            EXPECT_TRUE(trust.policy.keepUpdateRecords.value);
            EXPECT_TRUE(trust.policy.problems.empty()) << ::testing::PrintToString(trust.policy.problems);
            continue;
        }
        EXPECT_TRUE(trust.policy.requireSignedFirmware.value);
        EXPECT_FALSE(trust.policy.keepUpdateRecords.value);
        EXPECT_FALSE(trust.policy.allowWirelessUpdates.value);
        const std::string open = *c.openOne != '\0' ? policyFolder : folder.Dir();
        EXPECT_TRUE(Holds(trust.policy.problems, root.Locations().policyFile + ": " + open + ": " + c.why +
                                                     ", so the policy there cannot be trusted"))
            << ::testing::PrintToString(trust.policy.problems);
    }
}
