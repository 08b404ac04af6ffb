/*
 * Rebuilds a firmware file from a record and checks it against the record's block CRCs. The image
 * starts as 0xFF bytes, takes the payloads of the recorded write commands, and keeps a map of
 * which bytes are known. A block whose CRC is still wrong gets two unknown neighbouring bytes
 * chosen so that the CRC comes out right. CrcContradiction then works on the finished file and
 * names the first block that still disagrees.
 */
#include "records/ReplayImage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "protocol/QueryLayout.h"

namespace {

std::uint16_t CrcOf(const std::vector<std::uint8_t>& bytes)
{
    return Crc16(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Copies the payload of every recorded write command into `image`, and
// marks those bytes known.
void PlaceWrittenChunks(const UpdateRecord& record, std::vector<std::uint8_t>& image, std::vector<bool>& known)
{
    // Events are taken in order, so where two chunks overlap the later one stays. Writes that
    // failed are placed too, as the tool did send those bytes.
    for (const RecordEvent& event : record.events) {
        if (event.kind != RecordEventKind::Write || event.report[CommandLayout::ReportId] != CommandReportId) continue;
        const Report& request = event.report;
        // Queries are passed over before the command code is read, so that their fields are not
        // taken for a code, a length and an address.
        if (request[CommandLayout::Target] == TargetKeyboardQuery || request[DeviceVersionQueryLayout::Request::Tag] == QueryDeviceVersionTag) continue;
        if (GetU32(&request[CommandLayout::Code]) != CmdWriteFirmware) continue;
        const std::uint32_t length = std::min<std::uint32_t>(GetU16(&request[CommandLayout::Length]), ChunkSize);
        // Held in 64 bits so that the sum below cannot wrap: 0xfffffff0 + 0x20 gives 0x100000010,
        // which is rejected, and not 0x10. A chunk that reaches past the image is dropped whole.
        const std::uint64_t address = GetU32(&request[CommandLayout::Address]);
        if (address + length > image.size()) continue;
        for (std::uint32_t i = 0; i < length; ++i) {
            image[address + i] = request[CommandLayout::Payload + i];
            known[address + i] = true;
        }
    }
}

// The last place in [from, to) where two bytes in a row are not known.
std::optional<std::size_t> FreePair(const std::vector<bool>& known, std::size_t from, std::size_t to)
{
    // Works down from the end. For [0, 8) with only byte 7 known, `at` 8 fails and `at` 7 finds
    // bytes 5 and 6, so 5 is returned. Adding 2 to `from` avoids a subtraction below zero, and a
    // range under two bytes finds nothing.
    for (std::size_t at = to; at >= from + 2; --at)
        if (!known[at - 1] && !known[at - 2]) return at - 2;
    return std::nullopt;
}

}  // namespace

// Two bytes give sixteen free bits for the sixteen bits of the CRC. After the range check the two
// bytes are overwritten even when the result is false, so the caller should pass a copy if the old
// bytes matter.
bool ForceBlockCrc(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t crc)
{
    if (at + 2 > block.size()) return false;
    // The CRC is affine in the bits of the block: find which of the sixteen
    // bits at `at` to set, by elimination over GF(2).
    block[at] = block[at + 1] = 0;
    const std::uint16_t base = CrcOf(block);
    std::array<std::uint16_t, 16> effect{};
    for (int bit = 0; bit < 16; ++bit) {
        block[at + static_cast<std::size_t>(bit / 8)] = static_cast<std::uint8_t>(1u << (bit % 8));
        // XOR with the CRC of the zeroed block leaves what this one bit changes. Bits 0 to 7 lie
        // in the first byte and 8 to 15 in the second: bit 9 is 0x02 in `block[at + 1]`.
        effect[static_cast<std::size_t>(bit)] = static_cast<std::uint16_t>(CrcOf(block) ^ base);
        block[at] = block[at + 1] = 0;
    }
    // Rows: effect of each bit, and which input bits make it up.
    std::array<std::uint16_t, 16> rows = effect;
    std::array<std::uint16_t, 16> inputs{};
    for (int bit = 0; bit < 16; ++bit) inputs[static_cast<std::size_t>(bit)] = static_cast<std::uint16_t>(1u << bit);
    // The change still needed: from a base of 0x1200 to a CRC of 0x1234 it is 0x0034. `chosen`
    // collects the input bits that produce it.
    std::uint16_t wanted = static_cast<std::uint16_t>(crc ^ base);
    std::uint16_t chosen = 0;
    for (int column = 15, row = 0; column >= 0; --column) {
        const std::uint16_t mask = static_cast<std::uint16_t>(1u << column);
        int pivot = row;
        while (pivot < 16 && (rows[static_cast<std::size_t>(pivot)] & mask) == 0) ++pivot;
        // No remaining row can change this CRC bit. `row` stays, and if the bit is wanted it
        // remains set, which the test after the loop catches.
        if (pivot == 16) continue;
        // Rows and inputs are swapped and XORed together, so each row always equals the combined
        // effect of the bits in its input.
        std::swap(rows[static_cast<std::size_t>(pivot)], rows[static_cast<std::size_t>(row)]);
        std::swap(inputs[static_cast<std::size_t>(pivot)], inputs[static_cast<std::size_t>(row)]);
        for (int other = 0; other < 16; ++other) {
            if (other == row || (rows[static_cast<std::size_t>(other)] & mask) == 0) continue;
            rows[static_cast<std::size_t>(other)] ^= rows[static_cast<std::size_t>(row)];
            inputs[static_cast<std::size_t>(other)] ^= inputs[static_cast<std::size_t>(row)];
        }
        // Uses this row to clear the wanted bit. Rows chosen later have a zero in this column, so
        // the bit stays clear.
        if (wanted & mask) {
            wanted ^= rows[static_cast<std::size_t>(row)];
            chosen ^= inputs[static_cast<std::size_t>(row)];
        }
        ++row;
    }
    if (wanted != 0) return false;
    // Same bit order as in the probing above: a `chosen` of 0x1234 is stored as 0x34, then 0x12.
    block[at] = static_cast<std::uint8_t>(chosen & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>(chosen >> 8);
    return CrcOf(block) == crc;
}

std::vector<std::uint8_t> RebuildFirmwareFile(const UpdateRecord& record)
{
    const std::uint32_t size = record.header.imageSize();
    // A parsed record's image is at most MaxRecordBlocks blocks.
    const bool describable = BlockCount(size) == record.blockCrcs.size();
    std::vector<std::uint8_t> image(size, 0xFF);
    std::vector<bool> known(image.size(), false);
    PlaceWrittenChunks(record, image, known);
    // If the number of CRCs does not fit the image size, no block is adjusted and unsent bytes
    // stay 0xFF.
    for (std::size_t block = 0; describable && block < record.blockCrcs.size(); ++block) {
        const std::size_t from = block * BlockSize;
        const std::size_t to = std::min<std::size_t>(from + BlockSize, size);
        // A copy, because a failed ForceBlockCrc leaves its two bytes changed; the image is
        // updated only on success.
        std::vector<std::uint8_t> bytes(image.begin() + static_cast<std::ptrdiff_t>(from),
                                        image.begin() + static_cast<std::ptrdiff_t>(to));
        if (CrcOf(bytes) == record.blockCrcs[block]) continue;
        const std::optional<std::size_t> pair = FreePair(known, from, to);
        // `pair` counts from the start of the image and ForceBlockCrc from the start of the block,
        // hence the subtraction. Without a usable pair the block keeps its wrong CRC, for
        // CrcContradiction to report.
        if (!pair || !ForceBlockCrc(bytes, *pair - from, record.blockCrcs[block])) continue;
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(from));
    }
    std::vector<std::uint8_t> file(record.header.bytes.begin(), record.header.bytes.end());
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

std::optional<std::string> CrcContradiction(const UpdateRecord& record, const std::vector<std::uint8_t>& file)
{
    const std::uint32_t size = record.header.imageSize();
    if (record.blockCrcs.empty() || BlockCount(size) != record.blockCrcs.size() ||
        file.size() != FirmwareHeader::Size + size)
        return std::nullopt;  // a record made without reading the whole file has no CRCs to hold to
    const auto image = file.begin() + FirmwareHeader::Size;
    for (std::size_t block = 0; block < record.blockCrcs.size(); ++block) {
        const std::size_t from = block * BlockSize;
        // The last block may be shorter, and its CRC covers just the bytes it has.
        const std::size_t to = std::min<std::size_t>(from + BlockSize, size);
        const std::uint16_t crc = CrcOf(std::vector<std::uint8_t>(image + static_cast<std::ptrdiff_t>(from),
                                                                  image + static_cast<std::ptrdiff_t>(to)));
        if (crc == record.blockCrcs[block]) continue;
        char text[128];
        std::snprintf(text, sizeof text, "block-crc %zu is %04x, but the bytes the record sent in that block make %04x",
                      block, record.blockCrcs[block], crc);
        return std::string(text);
    }
    return std::nullopt;
}
