// The record reader on any bytes: it refuses or reads within its bounds,
// what it reads writes back to a text it reads again the same, and the
// firmware file a replay rebuilds from it has the size its header gives.
// Read as a file (plain, or gzip when it starts so), line by line, the same
// bytes give the same answer as read whole. Read as an interrupted update's
// record may be (cut off after its events began), whatever reads whole reads
// the same, and what reads only so still rebuilds a firmware file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "records/RecordLines.h"
#include "records/RecordText.h"
#include "records/ReplayImage.h"

namespace {

// The bytes as a file: true when read as a record, into `record`.
bool ReadAsFile(const std::uint8_t* data, std::size_t size, UpdateRecord& record, std::string& error,
                CutOffRecords cutOff = CutOffRecords::Refuse)
{
    std::FILE* file = size == 0 ? std::tmpfile() : fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) return false;
    FileLines lines;
    return lines.Attach(file, error) && ParseRecordLines(lines, record, nullptr, error, cutOff);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UpdateRecord record, fromFile;
    std::string error, fileError;
    const bool compressed = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    const bool asFile = ReadAsFile(data, size, fromFile, fileError);
    if (asFile) FUZZ_CHECK(fromFile.events.size() <= MaxRecordEvents);
    else FUZZ_CHECK(!fileError.empty());
    UpdateRecord lenient;
    std::string lenientError;
    if (ReadAsFile(data, size, lenient, lenientError, CutOffRecords::Accept)) {
        FUZZ_CHECK(lenient.events.size() <= MaxRecordEvents);
        FUZZ_CHECK(!asFile || (!lenient.interrupted && RecordText(lenient) == RecordText(fromFile)));
        FUZZ_CHECK(asFile || lenient.interrupted);
        FUZZ_CHECK(RebuildFirmwareFile(lenient).size() == FirmwareHeader::Size + lenient.header.imageSize());
    } else {
        FUZZ_CHECK(!asFile && !lenientError.empty());
    }
    if (!ParseRecordText(text, record, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(compressed || !asFile);
        return 0;
    }
    FUZZ_CHECK(asFile && RecordText(fromFile) == RecordText(record));
    FUZZ_CHECK(!CrcContradiction(record, RebuildFirmwareFile(record)) || !record.blockCrcs.empty());
    FUZZ_CHECK(record.events.size() <= MaxRecordEvents);
    const std::string written = RecordText(record);
    UpdateRecord again;
    FUZZ_CHECK(ParseRecordText(written, again, error));
    FUZZ_CHECK(RecordText(again) == written);
    FUZZ_CHECK(RebuildFirmwareFile(record).size() == FirmwareHeader::Size + record.header.imageSize());
    return 0;
}
