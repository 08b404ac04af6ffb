#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/faults/CampaignRun.h"
#include "tests/faults/FaultSchedule.h"

// Counts what the runs of a campaign ended with, for the closing table.
class CampaignTally {
public:
    void Add(const FaultSchedule& schedule, const RunRecord& record, const std::string& violation);

    int Runs() const { return runs_; }
    int Successes() const { return Count(UpdateOutcome::Succeeded); }
    int Count(UpdateOutcome outcome) const;
    const std::vector<std::uint64_t>& ViolatingSeeds() const { return violating_; }

    // Runs by route, outcomes by kind, the longest run, the seeds that broke an invariant.
    void Print(std::ostream& out) const;

private:
    int runs_ = 0;
    std::map<std::string, int> routes_;
    std::map<UpdateOutcome, int> outcomes_;
    double longestSeconds_ = 0;
    std::uint64_t longestSeed_ = 0;
    std::vector<std::uint64_t> violating_;
};

// The outcome's name as the tally prints it.
const char* OutcomeName(UpdateOutcome outcome);
