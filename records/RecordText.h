#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/UpdateRecord.h"

// A record as text: one line per fact and per event, report bytes in hex,
// so that a user can read what they send and nothing else hides in it. The
// first line names the format; the last line is "end", so that a cut-off
// file is told from a whole one. The facts known only at the end follow the
// events, so that a record is written while the update runs.
//
//   corvane-keyboard-update record 2
//   tool 1.0.0 linux
//   ...
//   events
//   1523 write h1 ok 8105c1000000...
//   2610 read h1 1000 ok 02050000c1
//   version-before 00000064
//   outcome succeeded 00000069
//   end
//
// Format 1 (older versions) had version-before before "events"; it is read
// as well. The store keeps the text compressed (gzip); plain text reads too.

// The limits a record is read within: anything larger is refused, whatever
// it claims.
inline constexpr std::size_t MaxRecordBytes = 64u << 20;       // a file, as kept
inline constexpr std::size_t MaxRecordTextBytes = 512u << 20;  // its text (a 64 MiB image's update, about 330 MB)
inline constexpr std::size_t MaxRecordLine = 16384;  // a message of MaxRecordText bytes, escaped
inline constexpr std::size_t MaxRecordEvents = 8u << 20;  // a 64 MiB image's chunks, each written and answered
inline constexpr std::size_t MaxRecordBlocks = 16384;  // a 64 MiB image
inline constexpr std::size_t MaxRecordInterfaces = 128;
inline constexpr std::size_t MaxRecordText = 4096;

// The record as text, whole; or in its three parts, as a record is written
// while the update runs: the facts known at the start (through "events"),
// one line per event, and the facts known at the end.
std::string RecordText(const UpdateRecord& record);
std::string RecordHeadText(const UpdateRecord& record);
std::string RecordEventText(const RecordEvent& event);
std::string RecordTailText(const UpdateRecord& record);

// Gets each event as it is read, in place of the record's list; false
// stops the reading.
using RecordEventHandler = std::function<bool(RecordEvent&& event)>;
// Whether a record whose text ends after its events began is read, as the
// record of an interrupted update (UpdateRecord::interrupted), or refused.
enum class CutOffRecords { Refuse, Accept };
class RecordLines;
bool ParseRecordLines(RecordLines& lines, UpdateRecord& record, const RecordEventHandler& onEvent,
                      std::string& error, CutOffRecords cutOff = CutOffRecords::Refuse);

// Reads a record from `text`; false with a reason naming the line in `error`
// for anything that is not a whole record of this format.
bool ParseRecordText(std::string_view text, UpdateRecord& record, std::string& error);

// Reads the record file at `path` (UTF-8), within MaxRecordBytes; false with
// a reason in `error`.
bool LoadRecordFile(const std::string& path, UpdateRecord& record, std::string& error,
                    CutOffRecords cutOff = CutOffRecords::Refuse);
// The same, with each event handed to `onEvent` rather than kept: memory
// stays small whatever the record's size.
bool ReadRecordFile(const std::string& path, UpdateRecord& record, const RecordEventHandler& onEvent,
                    std::string& error, CutOffRecords cutOff = CutOffRecords::Refuse);
