// Whole updates through the dialog logic under seeded random faults of the
// emulated devices. Each seed draws a route, an image, the device's state
// and a fault schedule; whatever happens, the user is told the truth and
// gets the controls back.
//
//   CORVANE_FAULT_RUNS=N   how many seeds (default 500), from 1
//   CORVANE_FAULT_SEED=N   replays one seed and prints its schedule and messages
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/faults/CampaignRun.h"
#include "tests/faults/CampaignTally.h"
#include "tests/faults/FaultSchedule.h"
#include "tests/faults/Invariants.h"

namespace {

// Emulated time runs 200 times faster: the tool's 1000 ms read wait takes
// 5 ms, its minute of waiting for a device 300 ms.
constexpr double TimeScale = 0.005;
// No schedule legitimately takes near this long; a run past it has hung.
constexpr double WatchdogEmulatedSeconds = 3600;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

void PrintReplay(const FaultSchedule& schedule, const RunRecord& record, const std::string& violation)
{
    std::cout << Describe(schedule);
    for (const std::string& text : record.boxes) std::cout << "  box: " << text << (text.back() == '\n' ? "" : "\n");
    std::cout << "  outcome: " << OutcomeName(record.outcome) << ", " << record.emulatedSeconds
              << " emulated s\n  invariants: " << (violation.empty() ? "hold" : violation) << "\n";
}

}  // namespace

TEST(FaultCampaign, EverySeedEndsInAVerifiedSuccessOrInAFailureTextWithTheControlsBack)
{
    const std::uint64_t only = EnvNumber("CORVANE_FAULT_SEED", 0);
    const std::uint64_t first = only != 0 ? only : 1;
    const std::uint64_t last = only != 0 ? only : EnvNumber("CORVANE_FAULT_RUNS", 500);
    CampaignTally tally;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        const FaultSchedule schedule = DrawSchedule(seed);
        const RunRecord record = RunSchedule(schedule, TimeScale, WatchdogEmulatedSeconds);
        const std::string violation = CheckInvariants(schedule, record);
        tally.Add(schedule, record, violation);
        if (only != 0) PrintReplay(schedule, record, violation);
        if (!violation.empty())
            ADD_FAILURE() << "seed " << seed << ": " << violation << "\n"
                          << Describe(schedule) << "replay: CORVANE_FAULT_SEED=" << seed;
    }
    tally.Print(std::cout);
    // A campaign in which every run ends the same way tests little: the
    // schedules must lead to both ends.
    if (tally.Runs() >= 100) {
        EXPECT_GT(tally.Successes(), tally.Runs() / 10);
        EXPECT_GT(tally.Runs() - tally.Successes(), tally.Runs() / 10);
    }
}
