#pragma once
#include <cstdint>
#include <string>

#include "engine/UpdateOutcome.h"

// One line in plain English on how an update ended, printed after the
// dialog's own messages (some of which are Chinese whatever the language).
// Empty for FileUnreadable, which the update command reports itself.
std::string OutcomeSummary(UpdateOutcome outcome, std::uint32_t reportedVersion, std::uint32_t fileVersionWord);
