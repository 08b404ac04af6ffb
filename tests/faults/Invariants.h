#pragma once
#include <string>

#include "tests/faults/CampaignRun.h"
#include "tests/faults/FaultSchedule.h"

inline constexpr const char* SuccessText = "Update succeeded.\n";

// Checks what must hold after every run, whatever the faults:
// - the success text is shown only as the last message, only when the
//   emulated flash holds the file's image and the device runs the file's
//   version, and only with the outcome Succeeded;
// - every other run ends with the failure text of its outcome as the last
//   message;
// - an update that ran gives the three controls back (update button, then
//   both radios, after the last message) and clears the running flag; a request
//   that stopped before the update never took them.
// Returns what was violated, or an empty text.
std::string CheckInvariants(const FaultSchedule& schedule, const RunRecord& record);
