#include "bench/HostOverhead.h"

#include <chrono>

#include "bench/BenchFirmware.h"
#include "emulator/EmulatorBackend.h"
#include "engine/MemoryImageSource.h"
#include "image/FirmwareFile.h"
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

// The image as read before it was kept in memory: the file is opened anew
// for every range.
class FileEachTime : public ImageSource {
public:
    explicit FileEachTime(std::string path) : path_(std::move(path)) {}
    bool ReadImageRange(std::uint32_t address, std::uint32_t size, std::uint8_t* dest) override
    {
        return ::ReadImageRange(path_, address, size, dest);
    }
    std::optional<std::uint16_t> ImageRangeCrc(std::uint32_t address, std::uint32_t size) override
    {
        return ::ImageRangeCrc(path_, address, size);
    }

private:
    const std::string path_;
};

using Clock = std::chrono::steady_clock;

template <typename Body>
double MicrosecondsEach(int count, Body body)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) body();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

// Host time of one writeFirmware chunk with its bytes from `image`.
double ChunkUs(CHid& hid, DeviceHandle device, ImageSource& image, int blocks)
{
    QuietReporter reporter;
    CommandContext ctx{hid, Route::Wired, reporter, image};
    int block = 0;
    return MicrosecondsEach(blocks, [&] { writeFirmware(ctx, device, (block++ % 16) * BlockSize, BlockSize); }) /
           90.0;
}

}  // namespace

ExchangeCosts MeasureExchangeCosts(int exchanges)
{
    EmulatorBackend emulator(Scenario{});  // no latency, real time
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, KeyboardPid);
    const Report begin = BuildCommandReport(Route::Wired, CmdBeginUpdate, 0, 0, 0, nullptr);
    Report reply{};

    for (int i = 0; i < exchanges / 10; ++i)  // warm the caches and the allocator first
        SendCommand(hid, Route::Wired, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    ExchangeCosts costs;
    costs.bareUs = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    costs.sendCommandUs = MicrosecondsEach(exchanges, [&] {
        SendCommand(hid, Route::Wired, device, CmdBeginUpdate, 0, 0, 0, nullptr, nullptr);
    });

    // Whole blocks of 90 chunks: their bytes read from the file for every
    // chunk (an open, a lock, a read and a close each), and from the image
    // the update holds in memory, read from the file once.
    const int blocks = exchanges / 90 > 0 ? exchanges / 90 : 1;
    BenchFirmware file(105, KeyboardPid, 64 * 1024);
    FileEachTime fromFile(file.Path());
    FirmwareImage firmware;
    ReadFirmwareImage(file.Path(), firmware);
    MemoryImageSource fromMemory(std::move(firmware.image));
    costs.chunkFromFileUs = ChunkUs(hid, device, fromFile, blocks);
    costs.chunkUs = ChunkUs(hid, device, fromMemory, blocks);
    hid.CloseHandle(device);
    return costs;
}

double MeasureBareExchangeUs(const Scenario& scenario, Route route, int exchanges)
{
    EmulatorBackend emulator(scenario);
    CHid hid(emulator);
    DeviceHandle device;
    hid.FindDevice(device, VendorId, route == Route::Wireless ? DonglePid : KeyboardPid);
    const Report begin = BuildCommandReport(route, CmdBeginUpdate,
                                            0, 0, 0, nullptr);
    Report reply{};
    const double us = MicrosecondsEach(exchanges, [&] {
        emulator.Write(device, begin.data(), begin.size(), CHid::WriteWaitMs);
        emulator.Read(device, reply.data(), reply.size(), CHid::ReadWaitMs);
    });
    hid.CloseHandle(device);
    return us;
}
