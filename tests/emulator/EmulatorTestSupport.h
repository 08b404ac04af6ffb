#pragma once
// Requests built by hand, byte by byte, so the tests do not lean on the
// updater's own framing code.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "emulator/EmulatorBackend.h"
#include "protocol/Reports.h"
#include "tests/support/FastScenario.h"

namespace emutest {

using Bytes = std::vector<std::uint8_t>;

inline Report Command(std::uint8_t target, std::uint32_t code, const Bytes& payload,
                      std::uint32_t byteCount = 0, std::uint32_t address = 0)
{
    Report r{};
    r[0] = 0x81;
    r[1] = target;
    PutU32(&r[2], code);
    PutU16(&r[6], static_cast<std::uint16_t>(payload.size()));
    PutU16(&r[8], Crc16(payload.data(), static_cast<std::int32_t>(payload.size())));
    PutU32(&r[10], byteCount);
    PutU32(&r[14], address);
    for (std::size_t i = 0; i < payload.size(); ++i) r[18 + i] = payload[i];
    return r;
}

inline Report Begin(std::uint8_t target = 5) { return Command(target, 0xC1, {}); }
inline Report Erase(std::uint32_t address, std::uint8_t target = 5) { return Command(target, 4, {}, 0, address); }
inline Report Write(std::uint32_t address, const Bytes& bytes, std::uint8_t target = 5)
{
    return Command(target, 3, bytes, static_cast<std::uint32_t>(bytes.size()), address);
}
inline Report RangeCrc(std::uint32_t address, std::uint32_t size, std::uint8_t target = 5)
{
    Bytes payload(12, 0);
    PutU32(&payload[0], address);
    PutU32(&payload[4], size);
    return Command(target, 0xC3, payload);
}
inline Report Finish(std::uint32_t imageSize, std::uint32_t versionWord, std::uint8_t target = 5)
{
    Bytes payload(8, 0);
    PutU32(&payload[0], imageSize);
    PutU32(&payload[4], versionWord);
    return Command(target, 0xC4, payload, 8);
}
// Restart goes out without payload bytes: length 8, crc 0xFFFF, zeros from byte 18.
inline Report Restart(std::uint8_t target = 5)
{
    Report r = Command(target, 7, {}, 8);
    PutU16(&r[6], 8);
    return r;
}

inline Report DeviceVersionQuery()
{
    Report r{};
    r[0] = 0x81;
    r[1] = 5;
    r[3] = 0x21;
    r[4] = 1;
    return r;
}
inline Report KeyboardQuery(std::uint32_t code)
{
    Report r{};
    r[0] = 0x81;
    r[1] = 4;
    PutU32(&r[2], code);
    return r;
}

inline std::uint16_t Status(const Report& reply) { return GetU16(&reply[2]); }
inline std::uint16_t Code(const Report& reply) { return GetU16(&reply[4]); }
inline std::uint16_t CrcData(const Report& reply) { return GetU16(&reply[18]); }

inline std::string PathOf(EmulatedProduct product, int interfaceNumber = 2)
{
    return std::string(product == EmulatedProduct::Keyboard ? "emu/4b3d-7a11/mi_0" : "emu/4b3d-7a17/mi_0") +
           std::to_string(interfaceNumber);
}

// Polls a condition for up to a few real seconds; the bound only keeps a
// broken emulator from hanging the test run.
inline bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// One backend and the usual moves on it.
struct EmulatorRig {
    explicit EmulatorRig(Scenario scenario = FastScenario()) : backend(std::move(scenario)) {}

    DeviceHandle Open(EmulatedProduct product, int interfaceNumber = 2)
    {
        return backend.Open(PathOf(product, interfaceNumber));
    }

    // Write then one read of up to readMs emulated ms; nothing when no reply came.
    std::optional<Report> Exchange(DeviceHandle handle, const Report& request, int readMs = 1000)
    {
        backend.Write(handle, request.data(), request.size(), 10);
        return ReadOne(handle, readMs);
    }

    std::optional<Report> ReadOne(DeviceHandle handle, int readMs = 1000)
    {
        Report reply{};
        if (backend.Read(handle, reply.data(), reply.size(), readMs) != 1) return std::nullopt;
        return reply;
    }

    // Begins an update through `target`: 5 for the device on the cable, 6 for the keyboard behind the dongle.
    void BeginOn(DeviceHandle handle, std::uint8_t target = 5) { Exchange(handle, Begin(target)); }

    EmulatorBackend backend;
};

// Collects device-change notices from the backend's threads.
class NoticeLog {
public:
    void Attach(EmulatorBackend& backend)
    {
        backend.SetDeviceChangeListener([this](std::uint32_t code) {
            std::lock_guard lock(mutex_);
            codes_.push_back(code);
        });
    }
    std::vector<std::uint32_t> Codes()
    {
        std::lock_guard lock(mutex_);
        return codes_;
    }
    bool WaitForCount(std::size_t count)
    {
        return WaitFor([&] { return Codes().size() >= count; });
    }

private:
    std::mutex mutex_;
    std::vector<std::uint32_t> codes_;
};

}  // namespace emutest
