/*
 * Turns update outcomes into their record names and back, and works out how many blocks an image
 * has. Both directions read one table, so a name that was written reads back as the same outcome.
 */
#include "records/UpdateRecord.h"

#include <iterator>

namespace {

struct OutcomeNameRow {
    UpdateOutcome outcome;
    const char* name;
};

// An outcome without a row would be written as "none" and read back as None, so a new outcome
// needs its row here.
constexpr OutcomeNameRow OutcomeNames[] = {
    {UpdateOutcome::None, "none"},
    {UpdateOutcome::FileDialogCancelled, "no-file-chosen"},
    {UpdateOutcome::FileUnreadable, "file-unreadable"},
    {UpdateOutcome::FileDamaged, "file-damaged"},
    {UpdateOutcome::SignatureRefused, "signature-refused"},
    {UpdateOutcome::SignatureRequired, "signature-required"},
    {UpdateOutcome::WirelessRefused, "wireless-refused"},
    {UpdateOutcome::KeyboardNotConnected, "keyboard-not-connected"},
    {UpdateOutcome::NotSupported, "not-supported"},
    {UpdateOutcome::DeviceBusy, "device-busy"},
    {UpdateOutcome::Cancelled, "cancelled"},
    {UpdateOutcome::StartFailed, "start-failed"},
    {UpdateOutcome::Running, "running"},
    {UpdateOutcome::BeginRefused, "begin-refused"},
    {UpdateOutcome::FileReadFailed, "file-read-failed"},
    {UpdateOutcome::EraseRefused, "erase-refused"},
    {UpdateOutcome::ChunkRefused, "chunk-refused"},
    {UpdateOutcome::VerifyFailed, "verify-failed"},
    {UpdateOutcome::Unplugged, "unplugged"},
    {UpdateOutcome::DeviceNotBack, "device-not-back"},
    {UpdateOutcome::VersionMismatch, "version-mismatch"},
    {UpdateOutcome::Succeeded, "succeeded"},
};

}  // namespace

const char* OutcomeName(UpdateOutcome outcome)
{
    for (const OutcomeNameRow& row : OutcomeNames)
        if (row.outcome == outcome) return row.name;
    return "none";
}

bool OutcomeFromName(const std::string& name, UpdateOutcome& outcome)
{
    // The match is exact, including case. On failure `outcome` keeps the caller's value.
    for (const OutcomeNameRow& row : OutcomeNames) {
        if (name != row.name) continue;
        outcome = row.outcome;
        return true;
    }
    return false;
}

std::size_t BlockCount(std::uint32_t imageSize)
{
    // Rounds up: 0 bytes give 0 blocks, BlockSize bytes give 1 and BlockSize + 1 give 2. Widening
    // first keeps the sum from wrapping where size_t has 64 bits.
    return (static_cast<std::size_t>(imageSize) + BlockSize - 1) / BlockSize;
}
