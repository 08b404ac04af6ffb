/*
 * Reduces the detailed update outcomes to the few exit statuses a script can tell apart.
 */
#include "cli/ExitStatus.h"

ExitStatus ExitStatusFor(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Succeeded:
        return ExitDone;
    case UpdateOutcome::NotSupported:
    case UpdateOutcome::KeyboardNotConnected:
        return ExitNoDevice;
    case UpdateOutcome::FileUnreadable:
    case UpdateOutcome::FileDamaged:
        return ExitBadFile;
    case UpdateOutcome::Cancelled:
    case UpdateOutcome::FileDialogCancelled:
        return ExitCancelled;
    // These share the general failure status. Running and None are among them, so an update
    // without a final result is not reported as done. With no default label, compilers that check
    // enum switches can point out an outcome added later.
    case UpdateOutcome::BeginRefused:
    case UpdateOutcome::FileReadFailed:
    case UpdateOutcome::EraseRefused:
    case UpdateOutcome::ChunkRefused:
    case UpdateOutcome::VerifyFailed:
    case UpdateOutcome::DeviceNotBack:
    case UpdateOutcome::VersionMismatch:
    case UpdateOutcome::StartFailed:
    case UpdateOutcome::Running:
    case UpdateOutcome::None:
        break;
    }
    return ExitUpdateFailed;
}
