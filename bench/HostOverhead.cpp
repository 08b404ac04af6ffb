#include "bench/HostOverhead.h"

#include <chrono>

#include "bench/BenchFirmware.h"
#include "bench/BenchServices.h"
#include "bench/FileImage.h"
#include "emulator/EmulatorBackend.h"
#include "hid/CHid.h"
#include "protocol/DeviceCommands.h"
#include "protocol/SendCommand.h"
#include "state/ProcessState.h"

namespace {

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
    const std::int32_t route = g_viaDongle.exchange(0);
    EmulatorBackend emulator(Scenario{});  // no latency, real time
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, KeyboardPid);
    const Report begin = BuildCommandReport(CmdBeginUpdate, 0, 0, 0, nullptr);
    Report reply{};

    for (int i = 0; i < exchanges / 10; ++i)  // warm the caches and the allocator first
        SendCommand(hid, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    ExchangeCosts costs;
    costs.bareUs = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    costs.sendCommandUs = MicrosecondsEach(exchanges, [&] {
        SendCommand(hid, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    });

    // Whole blocks of 90 chunks, each read from the file just before it goes out.
    const int blocks = exchanges / 90 > 0 ? exchanges / 90 : 1;
    BenchFirmware firmware(105, KeyboardPid, 64 * 1024);
    FileImage image(firmware.Path());
    BenchServices ui;
    CommandContext ctx{hid, ui, nullptr, image};
    int block = 0;
    costs.chunkUs = MicrosecondsEach(blocks, [&] {
        writeFirmware(ctx, device, (block++ % 16) * BlockSize, BlockSize);
    }) / 90.0;
    hid.CloseHandle(device);
    g_viaDongle = route;
    return costs;
}

double MeasureBareExchangeUs(const Scenario& scenario, bool relayed, int exchanges)
{
    // The route byte of the request comes from g_viaDongle; a dialog may be alive.
    const std::int32_t route = g_viaDongle.exchange(relayed ? 1 : 0);
    EmulatorBackend emulator(scenario);
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, relayed ? DonglePid : KeyboardPid);
    const Report begin = BuildCommandReport(CmdBeginUpdate, 0, 0, 0, nullptr);
    Report reply{};
    const double us = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    hid.CloseHandle(device);
    g_viaDongle = route;
    return us;
}
