#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/Scenario.h"

// Which device an update of the campaign programs, and how it is reached.
enum class CampaignRoute {
    WiredKeyboard,     // the keyboard on its cable
    WiredDongle,       // the dongle on its cable, programming itself
    WirelessKeyboard,  // the keyboard through the dongle
};

// What the flash holds before the update.
enum class StartingFlash {
    Blank,          // erased
    OldFirmware,    // another image
    SomeBlocks,     // some of the file's blocks already, the rest old
    WholeImage,     // the file's image already: a repeat update
};

// Everything one seed decides: the route, the file, the device's state and
// the faults. The same seed always gives the same schedule.
struct FaultSchedule {
    std::uint64_t seed = 0;
    CampaignRoute route = CampaignRoute::WiredKeyboard;
    bool otherProductOnCable = false;  // the product not being updated is attached too
    std::uint32_t imageSize = 0;
    std::uint16_t fileVersion = 0;
    std::uint16_t fileBeta = 0;
    StartingFlash startingFlash = StartingFlash::Blank;
    std::uint32_t restartDelayMs = 1500;
    std::uint32_t replugDelayMs = 1000;
    std::vector<FaultRule> faults;

    bool Wireless() const { return route == CampaignRoute::WirelessKeyboard; }
    std::uint16_t FilePid() const;
    std::uint32_t VersionWord() const { return fileVersion | (std::uint32_t{fileBeta} << 16); }
};

// Draws the schedule of `seed`: about 40% wired keyboard, 20% wired dongle,
// 40% wireless; images from 0 to 48 KiB with the block and chunk edges
// over-represented; up to four fault rules, each either pinned to a
// request or firing with a small probability.
FaultSchedule DrawSchedule(std::uint64_t seed);

// The image of the file (a pattern that differs by seed and block), and
// what the device's flash holds before the update.
std::vector<std::uint8_t> ScheduleImage(const FaultSchedule& schedule);
std::vector<std::uint8_t> ScheduleStartingFlash(const FaultSchedule& schedule, const std::vector<std::uint8_t>& image);

// The emulator set-up of the schedule, its clock running at `timeScale`.
Scenario ScheduleScenario(const FaultSchedule& schedule, const std::vector<std::uint8_t>& image, double timeScale);

// The schedule in a few readable lines, for replaying a seed.
std::string Describe(const FaultSchedule& schedule);
