/*
 * Maps the way an update ended to an exit status and a closing sentence. The lookup scans one
 * constant table and hands back a reference to the matching row, and the caller then calls that
 * row's text function with the two version words. Those functions share one signature so that a
 * row can hold a pointer to any of them, and the ones that need no version leave their parameters
 * unnamed.
 */
#include "cli/OutcomeTable.h"

#include <array>

#include "cli/VersionWords.h"

namespace {



std::string DoneText(std::uint32_t reported, std::uint32_t)
{
    return "done: the device now runs firmware " + VersionWordText(reported);
}

std::string MismatchText(std::uint32_t reported, std::uint32_t fileWord)
{
    return "update failed: the device came back with firmware " + VersionWordText(reported) + ", not the file's " +
           VersionWordText(fileWord);
}

std::string CancelledText(std::uint32_t, std::uint32_t) { return "cancelled: nothing was written to the device"; }
std::string DamagedText(std::uint32_t, std::uint32_t)
{
    return "the firmware file is damaged; nothing was written to the device";
}
std::string NotSupportedText(std::uint32_t, std::uint32_t)
{
    return "no attached device takes this file's product ID; nothing was written";
}
std::string NoKeyboardText(std::uint32_t, std::uint32_t)
{
    return "no dongle with a linked keyboard was found; nothing was written";
}
// Returns an empty string so that the row still has a function to call and callers need no null
// check.
std::string NothingText(std::uint32_t, std::uint32_t) { return ""; }
// Says nothing about what was written, because its rows include a refused chunk and a failed
// verification.
std::string FailedText(std::uint32_t, std::uint32_t) { return "update failed: see the message above"; }

std::string SignatureRefusedText(std::uint32_t, std::uint32_t)
{
    // The message above says why: it does not match, or it cannot be checked.
    return "the firmware file's signature was refused; nothing was written to the device";
}
std::string PolicyRefusedText(std::uint32_t, std::uint32_t)
{
    return "refused by the administrator's policy; nothing was written to the device";
}

std::string BusyText(std::uint32_t, std::uint32_t)
{
    return "another update is writing into it; nothing was written by this one";
}

// The size is written out and must change with the rows: an extra row does not compile, while a
// missing one leaves a last row with a null function. None stays last because the lookup falls
// back to the last row.
constexpr std::array<OutcomeRow, 22> Rows{{
    {UpdateOutcome::Succeeded, ExitDone, DoneText},
    {UpdateOutcome::VersionMismatch, ExitUpdateFailed, MismatchText},
    {UpdateOutcome::Cancelled, ExitCancelled, CancelledText},
    {UpdateOutcome::FileDialogCancelled, ExitCancelled, CancelledText},
    {UpdateOutcome::FileDamaged, ExitBadFile, DamagedText},
    {UpdateOutcome::FileUnreadable, ExitBadFile, NothingText},
    {UpdateOutcome::SignatureRefused, ExitRefused, SignatureRefusedText},
    {UpdateOutcome::SignatureRequired, ExitRefused, PolicyRefusedText},
    {UpdateOutcome::WirelessRefused, ExitRefused, PolicyRefusedText},
    {UpdateOutcome::NotSupported, ExitNoDevice, NotSupportedText},
    {UpdateOutcome::KeyboardNotConnected, ExitNoDevice, NoKeyboardText},
    {UpdateOutcome::DeviceBusy, ExitUpdateFailed, BusyText},
    {UpdateOutcome::BeginRefused, ExitUpdateFailed, FailedText},
    {UpdateOutcome::FileReadFailed, ExitUpdateFailed, FailedText},
    {UpdateOutcome::EraseRefused, ExitUpdateFailed, FailedText},
    {UpdateOutcome::ChunkRefused, ExitUpdateFailed, FailedText},
    {UpdateOutcome::VerifyFailed, ExitUpdateFailed, FailedText},
    {UpdateOutcome::Unplugged, ExitUpdateFailed, FailedText},
    {UpdateOutcome::DeviceNotBack, ExitUpdateFailed, FailedText},
    {UpdateOutcome::StartFailed, ExitUpdateFailed, FailedText},
    {UpdateOutcome::Running, ExitUpdateFailed, FailedText},
    {UpdateOutcome::None, ExitUpdateFailed, FailedText},
}};

}  // namespace

// The reference points into the constant table, so it stays valid for as long as the program runs.
const OutcomeRow& OutcomeRowFor(UpdateOutcome outcome)
{
    for (const OutcomeRow& row : Rows)
        if (row.outcome == outcome) return row;
    return Rows.back();  // every outcome has its row; the test of the table holds it so
}
