#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/HidBackend.h"

// What can go wrong with one request.
enum class FaultKind {
    DropReply,    // carried out, but the reply never comes
    LateReply,    // carried out, the reply comes after lateDelayMs
    BadStatus,    // refused: status 1 with the right code
    WrongCode,    // not carried out; status 0 but another command's code
    RefuseErase,  // erase only: status 1, the sector stays as it was
    RefuseChunk,  // write only: status 1, nothing is written
    Unplug,       // the device drops off the bus now, back after backAfterMs (or replugDelayMs)
    RadioDrop,    // wireless command or keyboard query only: request or reply lost
};

enum class DeviceSelector { Keyboard, Dongle, Any };

// A fault either fires from the atRequest-th request of its device on, for
// the next `count` requests it applies to, or (atRequest 0) on each request
// it applies to with `probability`. onlyCode < 0 means any command.
struct FaultRule {
    FaultKind kind = FaultKind::DropReply;
    DeviceSelector device = DeviceSelector::Any;
    std::uint32_t atRequest = 0;
    std::uint32_t count = 1;
    double probability = 0.0;
    int onlyCode = -1;
    std::optional<std::uint32_t> backAfterMs;  // Unplug: how long the cable stays out; none: replugDelayMs
};

struct EmulatedDeviceSetup {
    bool onCable = true;
    std::uint32_t version = 0x0064;              // 1.00
    std::vector<std::uint8_t> flash;             // padded with 0xFF to flashSize
    std::optional<std::uint32_t> versionAfterRestart;  // comes back with this one
    bool permissionDenied = false;  // listed, but this user may not open it (no udev rule)
    std::string port;               // where it is plugged in; empty: the link's own default
    std::string serial;             // the USB serial number it reports; empty: none
};

// One emulated set-up, shared by tests, benchmarks and the demo.
struct Scenario {
    std::uint64_t seed = 1;
    double timeScale = 1.0;  // multiplies every wait of the emulator
    EmulatedDeviceSetup keyboard;
    EmulatedDeviceSetup dongle;
    bool keyboardLinked = true;
    std::uint32_t flashSize = 256 * 1024;
    std::uint32_t restartDelayMs = 1500;
    std::uint32_t replugDelayMs = 1000;
    std::uint32_t lateDelayMs = 1500;
    // The USB frame: a report goes out at the next frame boundary, and its
    // reply reaches the host one frame after it is ready (0: at once).
    std::uint32_t latencyUsPerReport = 0;
    std::uint32_t radioHopUs = 0;
    std::vector<HidInterfaceInfo> unrelatedDevices;  // listed after ours, silent
    std::vector<FaultRule> faults;
    // Further keyboards and dongles, each pair on a link of its own (its own
    // clock, frames, faults and restarts), listed after this one's.
    std::vector<Scenario> links;
};
