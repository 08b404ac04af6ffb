#include <gtest/gtest.h>

#include <cstdlib>

#include "system/linux/LogindInhibitor.h"
#include "tests/system/FakeLogind.h"

namespace {
const std::string Who = "|Corvane Keyboard Update|A firmware update is being written to a keyboard|block";
}

// The lid as well: logind lets a closing lid suspend through "sleep" locks
// unless "handle-lid-switch" is held too.
TEST(LogindInhibitor, HoldsAShutdownSleepAndLidLockUntilReleased)
{
    FakeLogind logind;
    ASSERT_TRUE(logind.Ready());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1);
    {
        LogindInhibitor inhibitor;
        ASSERT_TRUE(inhibitor.Acquire());
        EXPECT_EQ(logind.Calls(), std::vector<std::string>{"shutdown:sleep:handle-lid-switch" + Who});
        EXPECT_TRUE(logind.LockHeld());
        inhibitor.Release();
        EXPECT_TRUE(logind.LockReleased());
        inhibitor.Release();  // harmless when not held
        ASSERT_TRUE(inhibitor.Acquire());
        EXPECT_TRUE(logind.LockHeld());
    }
    EXPECT_TRUE(logind.LockReleased());  // the destructor lets go too
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// polkit may deny the lid lock alone (its own action): the shutdown and
// sleep lock is then taken by itself rather than nothing at all.
TEST(LogindInhibitor, WhenTheLidLockIsRefusedTakesTheSleepLockAlone)
{
    FakeLogind logind;
    ASSERT_TRUE(logind.Ready());
    logind.Refuse("handle-lid-switch");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1);
    {
        LogindInhibitor inhibitor;
        ASSERT_TRUE(inhibitor.Acquire());
        EXPECT_EQ(logind.Calls(),
                  (std::vector<std::string>{"shutdown:sleep:handle-lid-switch" + Who, "shutdown:sleep" + Who}));
        EXPECT_TRUE(logind.LockHeld());
    }
    EXPECT_TRUE(logind.LockReleased());
    logind.Refuse("sleep");  // nothing granted: no lock, and the update goes on
    setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1);
    LogindInhibitor refused;
    EXPECT_FALSE(refused.Acquire());
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

TEST(LogindInhibitor, WithoutLogindTheUpdateGoesOnWithoutIt)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    LogindInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.Acquire());
    inhibitor.Release();
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
