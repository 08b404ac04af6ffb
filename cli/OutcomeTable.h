#pragma once
#include <cstdint>
#include <string>

#include "cli/ExitStatus.h"
#include "engine/UpdateOutcome.h"

// How corvane-fw ends an update request: one row per outcome, with the exit
// status scripts see and the line in plain English printed after the
// dialog's own messages (some of which are Chinese whatever the language).
struct OutcomeRow {
    UpdateOutcome outcome;
    ExitStatus status;
    // Empty for FileUnreadable, which the update command reports itself.
    std::string (*summary)(std::uint32_t reportedVersion, std::uint32_t fileVersionWord);
};

// The row of `outcome`.
const OutcomeRow& OutcomeRowFor(UpdateOutcome outcome);
