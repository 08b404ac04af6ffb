/*
 * Turns the outcome of an update into its closing sentence. Only success and a version mismatch
 * use the version words; the other texts are fixed. Outcomes without a sentence of their own fall
 * through to the general one at the end.
 */
#include "cli/OutcomeSummary.h"

#include "cli/VersionWords.h"

std::string OutcomeSummary(UpdateOutcome outcome, std::uint32_t reportedVersion, std::uint32_t fileVersionWord)
{
    switch (outcome) {
    case UpdateOutcome::Succeeded:
        return "done: the device now runs firmware " + VersionWordText(reportedVersion);
    case UpdateOutcome::VersionMismatch:
        // Names both versions, so that the user can see whether the old firmware is still there or
        // some third version came up.
        return "update failed: the device came back with firmware " + VersionWordText(reportedVersion) +
               ", not the file's " + VersionWordText(fileVersionWord);
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::FileDialogCancelled:
        return "cancelled: nothing was written to the device";
    case UpdateOutcome::FileDamaged:
        return "the firmware file is damaged; nothing was written to the device";
    case UpdateOutcome::NotSupported:
        return "no attached device takes this file's product ID; nothing was written";
    case UpdateOutcome::KeyboardNotConnected:
        return "no dongle with a linked keyboard was found; nothing was written";
    case UpdateOutcome::FileUnreadable:
        return "";
    // These share the sentence below the switch, which counts on an earlier message having given
    // the cause.
    case UpdateOutcome::BeginRefused:
    case UpdateOutcome::FileReadFailed:
    case UpdateOutcome::EraseRefused:
    case UpdateOutcome::ChunkRefused:
    case UpdateOutcome::VerifyFailed:
    case UpdateOutcome::DeviceNotBack:
    case UpdateOutcome::StartFailed:
    case UpdateOutcome::Running:
    case UpdateOutcome::None:
        break;
    }
    return "update failed: see the message above";
}
