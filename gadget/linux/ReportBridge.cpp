/*
 * Start opens the gadget's node and the emulated device, then launches two threads: one polls the
 * node and forwards the host's reports, the other reads the emulator's answers and writes them to
 * the node. Both use node_ and handle_ without a lock, which holds because these are set before
 * the threads start and closed after both are joined. Write commands are counted on the way in,
 * and an armed pull swallows the one that reaches its mark.
 */
#include "gadget/linux/ReportBridge.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "emulator/EmulatorBackend.h"
#include "gadget/linux/ReportLog.h"
#include "protocol/Products.h"
#include "protocol/Reports.h"

namespace {

constexpr int PollSliceMs = 100;         // how soon a stop is noticed
constexpr int NodeWaitMs = 5000;         // a bound gadget's node appears within this
constexpr int HostPickupMs = 2000;       // an answer the host does not fetch in this time is dropped
constexpr int DeviceWriteTimeoutMs = 1000;

std::string InterfaceTwoPath(EmulatedProduct product)
{
    // With four-digit ids the path is 19 characters and a terminator, well within 32.
    char path[32];
    std::snprintf(path, sizeof path, "emu/%04x-%04x/mi_02", VendorId,
                  product == EmulatedProduct::Keyboard ? KeyboardPid : DonglePid);
    return path;
}

bool IsWriteCommand(const Report& report)
{
    // The code is stored low byte first: 05 03 00 00 reads as 0x00000305. The casts keep the shift
    // by 24 out of a signed int's sign bit.
    const std::uint32_t code = static_cast<std::uint32_t>(report[CommandLayout::Code]) |
                               static_cast<std::uint32_t>(report[CommandLayout::Code + 1]) << 8 |
                               static_cast<std::uint32_t>(report[CommandLayout::Code + 2]) << 16 |
                               static_cast<std::uint32_t>(report[CommandLayout::Code + 3]) << 24;
    return report[CommandLayout::ReportId] == CommandReportId &&
           (report[CommandLayout::Target] == TargetWired || report[CommandLayout::Target] == TargetWireless) &&
           code == CmdWriteFirmware;
}

}  // namespace

ReportBridge::ReportBridge(EmulatorBackend& emulator, EmulatedProduct product, ReportLog& log)
    : emulator_(emulator), product_(product), log_(log)
{
}

ReportBridge::~ReportBridge()
{
    Stop();
}

bool ReportBridge::Start(const std::string& node, std::string& error)
{
    // Makes a second Start, as after a rebind, begin with no threads and no open ends.
    Stop();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(NodeWaitMs);
    // Any failure to open is retried every 20 ms until the deadline, not just a missing node.
    // O_NONBLOCK keeps later reads and writes from hanging, so the threads can notice a stop.
    while ((node_ = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "cannot open " + node + ": " + std::strerror(errno);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    handle_ = emulator_.Open(InterfaceTwoPath(product_));
    if (handle_ == kNoDevice) {
        ::close(node_);
        node_ = -1;
        error = std::string("the emulated ") + ProductWord(product_) + " is not on the bus";
        return false;
    }
    // Stop left this true; it must be cleared before the threads exist, or they would leave their
    // loops at once.
    stopping_ = false;
    toDevice_ = std::thread([this] { CarryToDevice(); });
    toHost_ = std::thread([this] { CarryToHost(); });
    return true;
}

void ReportBridge::Stop()
{
    // Flag, join, close, in that order: closing the node earlier could leave a thread using a
    // descriptor number already given to another file.
    stopping_ = true;
    if (toDevice_.joinable()) toDevice_.join();
    if (toHost_.joinable()) toHost_.join();
    if (node_ >= 0) ::close(node_);
    node_ = -1;
    emulator_.Close(handle_);
    handle_ = kNoDevice;
}

void ReportBridge::ArmPull(std::uint32_t count, std::function<void()> onPull)
{
    std::lock_guard lock(pullMutex_);
    // The mark is absolute: with 40 writes seen, a count of 3 sets 43, so two more pass and the
    // third is held back. writesSeen_ runs on across restarts of the bridge, and arming again
    // replaces the earlier mark.
    pullAtWrite_ = writesSeen_.load() + count;
    onPull_ = std::move(onPull);
}

bool ReportBridge::PullDue()
{
    std::function<void()> pull;
    {
        // Disarms and takes the callback out under the lock, so it fires once; it runs after the
        // lock is released and may therefore arm the next pull itself.
        std::lock_guard lock(pullMutex_);
        if (pullAtWrite_ == 0 || writesSeen_.load() < pullAtWrite_) return false;
        pullAtWrite_ = 0;
        pull = std::move(onPull_);
    }
    if (pull) pull();
    return true;
}

void ReportBridge::CarryToDevice()
{
    while (!stopping_) {
        pollfd ready{node_, POLLIN, 0};
        if (::poll(&ready, 1, PollSliceMs) <= 0 || (ready.revents & POLLIN) == 0) continue;
        // Cleared for each read, so a short report goes on with zeros in its tail, not bytes of
        // the one before.
        Report report{};
        const ssize_t got = ::read(node_, report.data(), report.size());
        if (got <= 0) continue;
        log_.Report(product_, true, report);
        if (IsWriteCommand(report)) {
            // Counted before PullDue, whose comparison includes the current write.
            ++writesSeen_;
            if (PullDue()) continue;  // the cable came out under this report
        }
        emulator_.Write(handle_, report.data(), report.size(), DeviceWriteTimeoutMs);
    }
}

void ReportBridge::CarryToHost()
{
    while (!stopping_) {
        Report report{};
        if (emulator_.Read(handle_, report.data(), report.size(), PollSliceMs) != 1) {
            // A handle whose device left fails at once: do not spin until Stop.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HostPickupMs);
        bool sent = false;
        while (!stopping_ && !sent && std::chrono::steady_clock::now() < deadline) {
            if (::write(node_, report.data(), report.size()) == static_cast<ssize_t>(report.size())) {
                sent = true;
                break;
            }
            // The previous answer still waits for the host to poll it.
            pollfd ready{node_, POLLOUT, 0};
            ::poll(&ready, 1, PollSliceMs);
        }
        // Logged whether or not the host took it; a dropped answer shows as this line followed by
        // the event. A stop during the wait ends up here too.
        log_.Report(product_, false, report);
        if (!sent) log_.Event(product_, "answer dropped: the host did not fetch it");
    }
}
