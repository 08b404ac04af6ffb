#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "emulator/EmulatedProduct.h"
#include "hid/DeviceHandle.h"

class EmulatorBackend;
class ReportLog;

// Carries reports between one gadget's /dev/hidgN and the emulated device
// behind it: what the host writes goes to the emulator's interface 2, what
// the emulator answers goes back to the host. One thread each way.
class ReportBridge {
public:
    ReportBridge(EmulatorBackend& emulator, EmulatedProduct product, ReportLog& log);
    ~ReportBridge();
    ReportBridge(const ReportBridge&) = delete;
    ReportBridge& operator=(const ReportBridge&) = delete;

    // Opens `node` (waiting up to 5 s for it to appear after a bind) and the
    // emulated device, and starts carrying. False with a reason in `error`.
    bool Start(const std::string& node, std::string& error);
    // Stops both threads and closes both ends; nothing when not started.
    // Never call it from `onPull`.
    void Stop();

    // Write commands the host has sent to this device's cable so far.
    std::uint32_t WritesSeen() const { return writesSeen_.load(); }

    // When the `count`-th write command from now arrives, it is not passed
    // on: `onPull` runs instead (on the bridge's thread), as if the cable
    // came out just as the report was sent.
    void ArmPull(std::uint32_t count, std::function<void()> onPull);

private:
    void CarryToDevice();
    void CarryToHost();
    bool PullDue();

    EmulatorBackend& emulator_;
    const EmulatedProduct product_;
    ReportLog& log_;
    int node_ = -1;
    DeviceHandle handle_ = kNoDevice;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> writesSeen_{0};
    std::thread toDevice_;
    std::thread toHost_;

    std::mutex pullMutex_;
    std::uint32_t pullAtWrite_ = 0;  // 0: not armed
    std::function<void()> onPull_;
};
