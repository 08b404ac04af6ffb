#include "bench/HostOverhead.h"

#include <chrono>

#include "bench/BenchFirmware.h"
#include "emulator/EmulatorBackend.h"
#include "engine/FileImageSource.h"
#include "hid/CHid.h"
#include "protocol/CommandReporter.h"
#include "protocol/DeviceCommands.h"
#include "protocol/Products.h"
#include "protocol/SendCommand.h"

namespace {

// Nothing is refused on the emulated devices here; nobody is told.
class QuietReporter : public CommandReporter {
    void EraseRefused() override {}
    void ChunkRefused() override {}
    void CrcExchangeFailed() override {}
};

using Clock = std::chrono::steady_clock;

template <typename Body>
double MicrosecondsEach(int count, Body body)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

}  // namespace

ExchangeCosts MeasureExchangeCosts(int exchanges)
{
    EmulatorBackend emulator(Scenario{});  // no latency, real time
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, KeyboardPid);
    const Report begin = BuildCommandReport(CommandRoute::Cable, CmdBeginUpdate, 0, 0, 0, nullptr);
    Report reply{};

    for (int i = 0; i < exchanges / 10; ++i)  // warm the caches and the allocator first
        SendCommand(hid, CommandRoute::Cable, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    ExchangeCosts costs;
    costs.bareUs = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    costs.sendCommandUs = MicrosecondsEach(exchanges, [&] {
        SendCommand(hid, CommandRoute::Cable, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    });

    // Whole blocks of 90 chunks, each read from the file just before it goes out.
    const int blocks = exchanges / 90 > 0 ? exchanges / 90 : 1;
    BenchFirmware firmware(105, KeyboardPid, 64 * 1024);
    const std::string path = firmware.Path();
    FileImageSource image(path);
    QuietReporter reporter;
    CommandContext ctx{hid, [] { return CommandRoute::Cable; }, reporter, image};
    int block = 0;
    costs.chunkUs = MicrosecondsEach(blocks, [&] {
        writeFirmware(ctx, device, (block++ % 16) * BlockSize, BlockSize);
    }) / 90.0;
    hid.CloseHandle(device);
    return costs;
}

double MeasureBareExchangeUs(const Scenario& scenario, bool relayed, int exchanges)
{
    EmulatorBackend emulator(scenario);
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, relayed ? DonglePid : KeyboardPid);
    const Report begin = BuildCommandReport(relayed ? CommandRoute::Relayed : CommandRoute::Cable, CmdBeginUpdate,
                                            0, 0, 0, nullptr);
    Report reply{};
    const double us = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    hid.CloseHandle(device);
    return us;
}
