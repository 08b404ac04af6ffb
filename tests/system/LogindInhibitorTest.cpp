/*
 * Takes and releases the inhibitor against FakeLogind on a private bus, then tries it where no bus
 * can be reached. Both tests redirect the system bus through an environment variable, set before
 * the inhibitor exists and removed at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "system/linux/LogindInhibitor.h"
#include "tests/system/FakeLogind.h"

TEST(LogindInhibitor, HoldsAShutdownAndSleepLockUntilReleased)
{
    FakeLogind logind;
    ASSERT_TRUE(logind.Ready());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.Address().c_str(), 1);
    {
        LogindInhibitor inhibitor;
        ASSERT_TRUE(inhibitor.Acquire());
        EXPECT_EQ(logind.Calls(), std::vector<std::string>{
                                      "shutdown:sleep|Corvane Keyboard Update|A firmware update is being written to a keyboard|block"});
        EXPECT_TRUE(logind.LockHeld());
        inhibitor.Release();
        EXPECT_TRUE(logind.LockReleased());
        inhibitor.Release();  // harmless when not held
        // Taking the lock again after a release makes FakeLogind hand out a new pipe, so the
        // checks below concern this second lock.
        ASSERT_TRUE(inhibitor.Acquire());
        EXPECT_TRUE(logind.LockHeld());
    }
    EXPECT_TRUE(logind.LockReleased());  // the destructor lets go too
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
