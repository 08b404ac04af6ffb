#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UpdateOutcome.h"
#include "image/FirmwareHeader.h"
#include "protocol/Route.h"
#include "protocol/Reports.h"

// A device interface as a record names it: its identity only, never the
// system's path to it.
struct RecordedInterface {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    int interfaceNumber = -1;

    bool operator==(const RecordedInterface&) const = default;
};

// One step of an update as it went over the device interface, or one
// message the user read.
enum class RecordEventKind {
    List,     // the present interfaces of the tool's vendor were listed
    Open,     // one listed interface was opened (handle 0: it failed)
    Find,     // a search in one call found and opened an interface (handle 0: none)
    Write,    // a report was written (ok: within the wait), or the write failed (and why)
    Read,     // a report was read (ok), the wait ended without one, or the read failed (and why)
    Message,  // a message box, with the answer it got
};

struct RecordEvent {
    RecordEventKind kind = RecordEventKind::Write;
    std::uint64_t timeUs = 0;                   // since the request began
    int handle = 0;                             // the record's own number for an open handle; 0 = none
    std::vector<RecordedInterface> interfaces;  // List
    RecordedInterface device;                   // Open, Find
    Report report{};                            // Write, and Read when ok
    bool ok = true;                             // Write, Read
    int waitMs = 0;                             // Read: how long the tool was ready to wait
    std::string failure;                        // Write, Read not ok: why, as the backend told it
                                                // ("the device was removed"); empty for a read
                                                // that only waited in vain, or when not told
    bool gone = false;                          // Write, Read not ok: the device had left the bus
                                                // (a pulled cable, a restart), written "gone"
    std::string text;                           // Message
    bool answeredOk = true;                     // Message
};

// What an update did, counted from its events for a reader in a hurry.
struct RecordSummary {
    std::uint32_t blocksCompared = 0;  // block CRC queries (before writing and to check what was written)
    std::uint32_t blocksErased = 0;    // erase commands
    std::uint32_t blocksWritten = 0;   // blocks that got at least one chunk
    std::uint32_t retries = 0;         // a report sent again as it was
    std::uint32_t timeouts = 0;        // reads that waited and got nothing

    bool operator==(const RecordSummary&) const = default;
};

// Everything kept about one update: what the tool was, what it was given
// (the file's name, header and CRCs, never its image beyond what the
// device was sent), every step on the wire and how it ended.
struct UpdateRecord {
    std::string toolVersion;
    std::string system;   // "linux" or "windows"
    // From format 2 on; empty or zero in an older record.
    std::string systemVersion;  // "Debian GNU/Linux 12 (bookworm); kernel 6.1.0-18-amd64", "Windows 10.0.19045"
    bool emulated = false;      // the devices were the built-in emulator
    std::string started;  // UTC, "2026-12-16T17:19:10Z"
    std::string ended;    // UTC, when the outcome was set
    std::uint16_t uiLanguage = 0;
    Route route = Route::Wired;
    std::uint32_t chunkRetryLimit = 0;  // how often one refused chunk was sent again; 0: without end
    std::string fileName;  // the base name only
    FirmwareHeader header{};
    std::uint16_t imageCrc = 0xFFFF;
    std::vector<std::uint16_t> blockCrcs;  // one per BlockSize bytes of the image, the last maybe shorter
    std::vector<RecordedInterface> devices;  // present when the request began
    std::uint32_t versionBefore = 0;  // 0: the device was not asked
    // Where the device was plugged in ("1-4.2") when several the file was
    // for were attached; empty otherwise, and in an older record.
    std::string address;
    std::vector<RecordEvent> events;
    RecordSummary summary;
    UpdateOutcome outcome = UpdateOutcome::None;
    std::uint32_t reportedVersion = 0;
    // The file's signature: its state word ("valid", "untrusted-key") and
    // the key's id, never a key or a path. Empty for an unsigned file, whose
    // record has no "signature" line (so records of unsigned files read as before).
    std::string signature;
    std::string signatureKeyId;
    // The text ends early, after its events began: the update it records
    // was interrupted (the tool ended mid-way), so there is no outcome.
    // Only a reading that accepts such a record sets it.
    bool interrupted = false;
};

// The outcome's name in records and in `history` ("succeeded", ...); the
// parser accepts exactly these.
const char* OutcomeName(UpdateOutcome outcome);
bool OutcomeFromName(const std::string& name, UpdateOutcome& outcome);

// The number of blocks an image of `imageSize` bytes has.
std::size_t BlockCount(std::uint32_t imageSize);
