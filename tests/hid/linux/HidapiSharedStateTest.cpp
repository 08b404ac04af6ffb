// hidapi keeps one process-wide error text: hid_init, hid_enumerate and
// hid_open_path free and replace it. The device search runs on the UI thread
// and on the dongle poll thread at once, so these calls must never overlap.
// No hidraw device is attached here; paths that do not exist, and /dev (it
// exists, but is no hidraw node), take hid_open_path's init and error-text
// paths. (A node that opens but answers no hidraw ioctl, such as /dev/null,
// is left out: hidapi itself leaks its device record on that path.) Meant to
// run under AddressSanitizer, where an overlap shows up as a double free, a
// use after free or a lost error text.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hid/linux/HidapiBackend.h"

TEST(HidapiBackend, SearchesOnSeveralThreadsAndBackendsAtOnceStayClean)
{
    constexpr int Rounds = 2000;
    HidapiBackend first;
    HidapiBackend second;  // the lock is hidapi's, not one backend's
    std::atomic<int> opened{0};
    std::atomic<bool> go{false};
    auto opener = [&](HidapiBackend& backend, int id) {
        while (!go) std::this_thread::yield();
        for (int round = 0; round < Rounds; ++round) {
            const std::string path = round % 3 == 0 ? "/dev" : "/nonexistent/hidraw" + std::to_string(id);
            const DeviceHandle handle = backend.Open(path);
            if (handle != kNoDevice) {
                ++opened;
                backend.Close(handle);
            }
        }
    };
    auto enumerator = [&](HidapiBackend& backend) {
        while (!go) std::this_thread::yield();
        for (int round = 0; round < Rounds / 10; ++round) {
            for (const HidInterfaceInfo& info : backend.Enumerate()) EXPECT_FALSE(info.path.empty());
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 4; ++id) threads.emplace_back(opener, std::ref(id % 2 ? first : second), id);
    threads.emplace_back(enumerator, std::ref(first));
    threads.emplace_back(enumerator, std::ref(second));
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(opened.load(), 0);  // neither a missing path nor a folder is a HID device
}

// hidapi's backend keeps why a call failed per handle, like the others.
TEST(HidapiBackend, ACallOnAHandleThatIsNotOpenSaysSo)
{
    HidapiBackend backend;
    std::uint8_t report[64] = {0x81};
    EXPECT_EQ(backend.Write(7, report, sizeof report, 10), -1);
    EXPECT_EQ(FailureText("write", backend.LastError(7)), "write failed: the handle is not open");
    EXPECT_EQ(backend.LastError(8).kind, HidFailure::Kind::None);
}
