// The device lock's file lives in a folder every user shares: another
// account can put anything at its name first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "system/DeviceLock.h"

namespace {

// Every folder the lock may be taken in, so the planted file is where it looks.
const char* const SharedFolders[] = {"/run/lock", "/tmp"};

std::string PlantedPath(const char* folder, const std::string& key)
{
    return std::string(folder) + "/" + DeviceLockName(key) + ".lock";
}

}  // namespace

// A FIFO planted at the lock's name is refused at once: opening it to read
// would otherwise wait for a writer, and the update with it.
TEST(DeviceLock, AFifoAtTheLocksNameIsRefusedWithoutWaiting)
{
    const std::string key = "fifo-test-" + std::to_string(::getpid());
    for (const char* folder : SharedFolders) ::mkfifo(PlantedPath(folder, key).c_str(), 0666);
    auto taking = std::async(std::launch::async, [&key] {
        std::unique_ptr<DeviceLock> lock;
        return TakeDeviceLock(key, lock);
    });
    const bool answered = taking.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered)  // let the waiting open go, so that the test can end
        for (const char* folder : SharedFolders) ::close(::open(PlantedPath(folder, key).c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(answered) << "taking the lock waited on a FIFO";
    EXPECT_EQ(taking.get(), DeviceLockResult::Held);
    for (const char* folder : SharedFolders) ::unlink(PlantedPath(folder, key).c_str());
}
