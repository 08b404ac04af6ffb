/*
 * Turns the results of campaign runs into counts and prints them as a closing table. Add takes one
 * finished run at a time and updates the totals, the longest run and the list of seeds with a
 * violation. Print only reads that state, so it can be called at any point and shows the runs
 * added so far.
 */
#include "tests/faults/CampaignTally.h"

#include <iomanip>

const char* OutcomeName(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::None: return "none";
    case UpdateOutcome::FileDialogCancelled: return "file dialog cancelled";
    case UpdateOutcome::FileUnreadable: return "file unreadable";
    case UpdateOutcome::FileDamaged: return "file damaged";
    case UpdateOutcome::SignatureRefused: return "signature refused";
    case UpdateOutcome::SignatureRequired: return "signature required";
    case UpdateOutcome::WirelessRefused: return "wireless refused";
    case UpdateOutcome::KeyboardNotConnected: return "keyboard not connected";
    case UpdateOutcome::NotSupported: return "not supported";
    case UpdateOutcome::DeviceBusy: return "device busy";
    case UpdateOutcome::Cancelled: return "cancelled";
    case UpdateOutcome::StartFailed: return "start failed";
    case UpdateOutcome::Running: return "still running";
    case UpdateOutcome::BeginRefused: return "begin refused";
    case UpdateOutcome::FileReadFailed: return "file read failed";
    case UpdateOutcome::EraseRefused: return "erase refused";
    case UpdateOutcome::ChunkRefused: return "chunk refused";
    case UpdateOutcome::VerifyFailed: return "verify failed";
    case UpdateOutcome::Unplugged: return "unplugged";
    case UpdateOutcome::DeviceNotBack: return "device not back";
    case UpdateOutcome::VersionMismatch: return "version mismatch";
    case UpdateOutcome::Succeeded: return "succeeded";
    }
    // Reached only by a value that matches no case above, such as an enumerator added without a
    // name here.
    return "?";
}

void CampaignTally::Add(const FaultSchedule& schedule, const RunRecord& record, const std::string& violation)
{
    ++runs_;
    ++routes_[schedule.Wireless() ? "wireless" : "wired"];
    ++outcomes_[record.outcome];
    // Strictly greater, so of two equally long runs the seed added first stays.
    if (record.emulatedSeconds > longestSeconds_) {
        longestSeconds_ = record.emulatedSeconds;
        longestSeed_ = schedule.seed;
    }
    // An empty text means the invariants held; otherwise only the seed is kept, not the text.
    if (!violation.empty()) violating_.push_back(schedule.seed);
}

int CampaignTally::Count(UpdateOutcome outcome) const
{
    // A lookup with [] would insert a zero entry, which Print would then list, and would not
    // compile in a const method.
    const auto it = outcomes_.find(outcome);
    return it == outcomes_.end() ? 0 : it->second;
}

void CampaignTally::Print(std::ostream& out) const
{
    out << "fault campaign: " << runs_ << " runs";
    for (const auto& [route, count] : routes_) out << ", " << count << " " << route;
    // Everything but Succeeded counts as a failure, cancelled runs too: 10 runs with 7 successes
    // give 3, the sum of the lines below.
    out << "\n  successes: " << Successes() << "\n  failures:  " << runs_ - Successes() << "\n";
    for (const auto& [outcome, count] : outcomes_)
        if (outcome != UpdateOutcome::Succeeded)
            out << "    " << std::left << std::setw(24) << OutcomeName(outcome) << std::right << count << "\n";
    out << "  longest run: " << std::fixed << std::setprecision(1) << longestSeconds_ << " emulated s (seed "
        << longestSeed_ << ")\n";
    out << "  invariant broken: " << violating_.size() << " runs";
    for (const std::uint64_t seed : violating_) out << " " << seed;
    out << "\n";
}
