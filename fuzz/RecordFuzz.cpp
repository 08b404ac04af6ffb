// The record reader on any bytes: it refuses or reads within its bounds,
// what it reads writes back to a text it reads again the same, and the
// firmware file a replay rebuilds from it has the size its header gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "records/RecordText.h"
#include "records/ReplayImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UpdateRecord record;
    std::string error;
    if (!ParseRecordText(text, record, error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(record.events.size() <= MaxRecordEvents);
    const std::string written = RecordText(record);
    UpdateRecord again;
    FUZZ_CHECK(ParseRecordText(written, again, error));
    FUZZ_CHECK(RecordText(again) == written);
    FUZZ_CHECK(RebuildFirmwareFile(record).size() == FirmwareHeader::Size + record.header.imageSize());
    return 0;
}
