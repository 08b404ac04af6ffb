#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/DeviceStats.h"
#include "emulator/FramedCommand.h"
#include "emulator/NorFlash.h"

struct CommandOutcome {
    std::uint16_t status = 0;         // 0 accepted, 1 refused
    std::vector<std::uint8_t> data;   // reply data
    bool restartRequested = false;    // the device leaves once the reply is out
};

// The firmware of one device: carries out framed commands on its flash and
// keeps the version it reports. Knows nothing of USB, timing or faults.
class EmulatedFirmware {
public:
    static constexpr std::uint16_t StatusOk = 0;
    static constexpr std::uint16_t StatusRefused = 1;

    EmulatedFirmware(NorFlash flash, std::uint32_t version,
                     std::optional<std::uint32_t> versionAfterRestart);

    CommandOutcome Execute(const FramedCommand& command);

    // The device starts again: an update must be begun anew, and the
    // version stored by finish (or the restart override) takes effect.
    void Restart(bool commanded);

    std::uint32_t Version() const { return version_; }
    NorFlash& Flash() { return flash_; }
    const NorFlash& Flash() const { return flash_; }
    DeviceStats& Stats() { return stats_; }
    const DeviceStats& Stats() const { return stats_; }

private:
    CommandOutcome Erase(const FramedCommand& command);
    CommandOutcome Write(const FramedCommand& command);
    CommandOutcome RangeCrc(const FramedCommand& command) const;
    CommandOutcome Finish(const FramedCommand& command);

    NorFlash flash_;
    std::uint32_t version_;
    std::optional<std::uint32_t> versionAfterRestart_;
    std::optional<std::uint32_t> pendingVersion_;
    bool updateBegun_ = false;
    DeviceStats stats_;
};
