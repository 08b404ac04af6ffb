#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/UpdateRecord.h"

// A record as a text file: one line per fact and per event, report bytes
// in hex, so that a user can read what they send and nothing else hides in
// it. The first line names the format; the last line is "end", so that a
// cut-off file is told from a whole one.
//
//   corvane-keyboard-update record 1
//   tool 1.0.0 linux
//   ...
//   events
//   1523 write h1 ok 8105c1000000...
//   2610 read h1 1000 ok 02050000c1
//   outcome succeeded 00000069
//   end

// The limits a record is read within: anything larger is refused, whatever
// it claims.
inline constexpr std::size_t MaxRecordBytes = 64u << 20;
inline constexpr std::size_t MaxRecordLine = 16384;  // a message of MaxRecordText bytes, escaped
inline constexpr std::size_t MaxRecordEvents = 1u << 20;
inline constexpr std::size_t MaxRecordBlocks = 16384;  // a 64 MiB image
inline constexpr std::size_t MaxRecordInterfaces = 128;
inline constexpr std::size_t MaxRecordText = 4096;

// The record as text.
std::string RecordText(const UpdateRecord& record);

// Reads a record from `text`; false with a reason naming the line in `error`
// for anything that is not a whole record of this format.
bool ParseRecordText(std::string_view text, UpdateRecord& record, std::string& error);

// Reads the record file at `path` (UTF-8), within MaxRecordBytes; false with
// a reason in `error`.
bool LoadRecordFile(const std::string& path, UpdateRecord& record, std::string& error);
