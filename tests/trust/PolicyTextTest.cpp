// policy.conf's lines, and the safe reading of a value that cannot be read.
#include <gtest/gtest.h>

#include "trust/TrustPolicy.h"

namespace {

struct PolicyCase {
    const char* text;
    bool require, keep, wireless;
    std::size_t problems;
};

TEST(PolicyText, LinesAndSafeReadings)
{
    const PolicyCase cases[] = {
        {"", false, true, true, 0},
        {"# nothing set\n\n", false, true, true, 0},
        {"RequireSignedFirmware = yes\nKeepUpdateRecords=no\nAllowWirelessUpdates = no # wired only\n", true, false,
         false, 0},
        {"requiresignedfirmware = YES\r\n", true, true, true, 0},
        // Damaged values take the safe reading and are reported.
        {"RequireSignedFirmware = maybe\n", true, true, true, 1},
        {"RequireSignedFirmware\n", true, true, true, 1},
        {"KeepUpdateRecords = 1\nAllowWirelessUpdates = on\n", false, false, false, 2},
        // A damaged value stays damaged: a later line does not relax it.
        {"RequireSignedFirmware = yse\nRequireSignedFirmware = no\n", true, true, true, 1},
        {"UnknownThing = yes\n", false, true, true, 1},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.text);
        TrustPolicy policy;
        ReadPolicyText(c.text, "policy.conf", policy);
        EXPECT_EQ(policy.requireSignedFirmware.value, c.require);
        EXPECT_EQ(policy.keepUpdateRecords.value, c.keep);
        EXPECT_EQ(policy.allowWirelessUpdates.value, c.wireless);
        EXPECT_EQ(policy.problems.size(), c.problems);
    }
    TrustPolicy policy;
    ReadPolicyText("\n\nRequireSignedFirmware = yes\n", "/etc/x/policy.conf", policy);
    EXPECT_EQ(policy.requireSignedFirmware.source, "/etc/x/policy.conf:3");
}

}  // namespace
