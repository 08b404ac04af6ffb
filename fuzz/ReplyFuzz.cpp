// Whatever a device answers: SendCommand and the three queries take a
// reply only when it answers them, copy no more than the reply holds and
// the caller's buffer takes, and give up after their attempts.
#include <algorithm>
#include <cstring>
#include <functional>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzedDevice.h"
#include "hid/CHid.h"
#include "protocol/Queries.h"
#include "protocol/SendCommand.h"

namespace {

// Fills reply buffers beforehand, so that a byte written where none belongs shows up.
constexpr std::uint8_t Untouched = 0xA5;

// The first waiting read from `from` on whose report `accepts`, or none.
std::optional<std::size_t> FirstAccepted(const FuzzedDevice& device, std::size_t from,
                                         const std::function<bool(const Report&)>& accepts)
{
    // Timed-out reads are stored as empty entries and still count, so the returned index is also
    // the number of failed attempts before the accepted one.
    for (std::size_t i = from; i < device.answered.size(); ++i)
        if (device.answered[i] && accepts(*device.answered[i])) return i - from;
    return std::nullopt;
}

// Checks one written report field by field: code at byte 2, length at 6, CRC at 8, byte count at
// 10, address at 14 and payload from 18.
void CheckCommandReport(const Report& sent, Route route, std::uint32_t code, std::uint16_t length,
                        std::uint32_t byteCount, std::uint32_t address, const std::vector<std::uint8_t>* payload)
{
    FUZZ_CHECK(sent[0] == CommandReportId);
    FUZZ_CHECK(sent[1] == static_cast<std::uint8_t>(route));
    FUZZ_CHECK(GetU32(&sent[2]) == code && GetU16(&sent[6]) == length);
    FUZZ_CHECK(GetU32(&sent[10]) == byteCount && GetU32(&sent[14]) == address);
    const std::size_t copied = payload != nullptr ? payload->size() : 0;
    FUZZ_CHECK(copied == 0 || std::memcmp(&sent[18], payload->data(), copied) == 0);
    // The CRC covers just the payload bytes really copied, which can be fewer than the length
    // field says.
    FUZZ_CHECK(GetU16(&sent[8]) == Crc16(&sent[18], static_cast<std::int32_t>(copied)));
    FUZZ_CHECK(std::all_of(sent.begin() + 18 + static_cast<long>(copied), sent.end(), [](auto b) { return b == 0; }));
}

// Draws a whole call from the input, runs it, then works out from the device's log what
// SendCommand should have returned, sent and copied.
void FuzzSendCommand(CHid& hid, FuzzedDevice& device, FuzzInput& input)
{
    const Route route = (input.Byte() & 1) != 0 ? Route::Wireless : Route::Wired;
    constexpr std::uint32_t codes[] = {CmdBeginUpdate, CmdEraseFlash,    CmdWriteFirmware,
                                       CmdBlockCrc,    CmdFinishUpdate,  CmdRestartDevice};
    // Most inputs pick a real command; a first byte of 240 or more takes any 32-bit code instead.
    const std::uint32_t code = input.Byte() < 240 ? codes[input.Byte() % 6] : input.U32();
    const std::uint16_t length = input.U16() % 64;
    const std::uint32_t byteCount = input.U32();
    const std::uint32_t address = input.U32();
    const bool givePayload = (input.Byte() & 1) != 0;
    // The caller's buffers are exactly as large as it says, for the address sanitizer.
    const std::vector<std::uint8_t> payload = input.Bytes(givePayload ? std::min<std::size_t>(length, MaxPayload) : 0);
    // The + 1 lets the capacity range from 0 up to a full report.
    const std::size_t capacity = input.Byte() % (ReportSize + 1);
    const bool wantReply = (input.Byte() & 1) != 0;
    std::vector<std::uint8_t> replyData(capacity, Untouched);
    std::uint16_t replyLength = 0xBEEF;

    // The device's logs grow over all steps of a run, so these marks separate this call's entries
    // from earlier ones.
    const std::size_t writesBefore = device.written.size();
    const std::size_t readsBefore = device.answered.size();
    const bool accepted = SendCommand(hid, route, FuzzedDevice::Handle, code, length, byteCount, address,
                                      givePayload ? payload.data() : nullptr, wantReply ? replyData.data() : nullptr,
                                      capacity, &replyLength);

    // States the acceptance rule separately from SendCommand: report ID 2, status 0 and the echoed
    // code. The reply has room for only the code's low 16 bits, so 0x12345 is answered by 0x2345.
    const auto answers = [code](const Report& r) {
        return r[0] == 2 && GetU16(&r[2]) == 0 && GetU16(&r[4]) == (code & 0xFFFF);
    };
    const std::optional<std::size_t> first = FirstAccepted(device, readsBefore, answers);
    FUZZ_CHECK(accepted == (first.has_value() && *first < SendCommandAttempts));
    const std::size_t writes = device.written.size() - writesBefore;
    // Each attempt writes once: a match at index 2 means three writes, and no match means the full
    // number of attempts.
    FUZZ_CHECK(writes == (accepted ? *first + 1 : std::size_t{SendCommandAttempts}));
    // Retries must repeat the same report, so every write is checked, not just the last.
    for (std::size_t i = writesBefore; i < device.written.size(); ++i)
        CheckCommandReport(device.written[i], route, code, length, byteCount, address, givePayload ? &payload : nullptr);
    if (!accepted) {
        // A refused call must leave both the length and the buffer as the caller set them.
        FUZZ_CHECK(replyLength == 0xBEEF);
        FUZZ_CHECK(std::all_of(replyData.begin(), replyData.end(), [](auto b) { return b == Untouched; }));
        return;
    }
    const Report& reply = *device.answered[readsBefore + *first];
    FUZZ_CHECK(replyLength == GetU16(&reply[6]));
    // The length is reported as the device gave it, while the copy is bounded by the payload limit
    // and the capacity. A reply claiming 300 bytes with capacity 0 gives replyLength 300 and
    // copies nothing.
    const std::size_t copied = wantReply ? std::min({std::size_t{replyLength}, MaxPayload, capacity}) : 0;
    FUZZ_CHECK(std::equal(replyData.begin(), replyData.begin() + static_cast<long>(copied), reply.begin() + 18));
    FUZZ_CHECK(std::all_of(replyData.begin() + static_cast<long>(copied), replyData.end(),
                           [](auto b) { return b == Untouched; }));
}

// Pairs a query with a test for its reply and a way to read the expected value from that reply.
struct QueryCase {
    std::uint32_t (*query)(CHid&, DeviceHandle);
    std::function<bool(const Report&)> answers;
    std::function<std::uint32_t(const Report&)> result;
};

const QueryCase& PickQuery(std::uint8_t which)
{
    // The replies differ in their marker bytes and in where the answer sits: four bytes from 2,
    // four bytes from 11, or the single byte 10. The table is static because a reference into it
    // is returned.
    static const QueryCase cases[] = {
        {QueryDeviceVersion, [](const Report& r) { return r[0] == 2 && r[1] == 0x22; },
         [](const Report& r) { return GetU32(&r[2]); }},
        {QueryKeyboardVersion, [](const Report& r) { return r[0] == 2 && r[1] == 4 && r[2] == 3 && r[3] == 10; },
         [](const Report& r) { return GetU32(&r[11]); }},
        {QueryKeyboardLink, [](const Report& r) { return r[0] == 2 && r[1] == 4 && r[2] == 3 && r[3] == 11; },
         [](const Report& r) { return std::uint32_t{r[10]}; }},
    };
    return cases[which % 3];
}

void FuzzQuery(CHid& hid, FuzzedDevice& device, FuzzInput& input)
{
    const QueryCase& c = PickQuery(input.Byte());
    const std::size_t writesBefore = device.written.size();
    const std::size_t readsBefore = device.answered.size();
    const std::uint32_t result = c.query(hid, FuzzedDevice::Handle);
    const std::optional<std::size_t> first = FirstAccepted(device, readsBefore, c.answers);
    const bool answered = first.has_value() && *first < QueryAttempts;
    FUZZ_CHECK(device.written.size() - writesBefore == (answered ? *first + 1 : std::size_t{QueryAttempts}));
    // An unanswered query gives 0, which a real reply may also hold, so the write count above is
    // what tells the two apart.
    FUZZ_CHECK(result == (answered ? c.result(*device.answered[readsBefore + *first]) : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    // The device draws its replies from the same input that picks the calls, so both advance one
    // shared position and their order decides what each byte means.
    FuzzedDevice device(input);
    CHid hid(device);
    // Emptiness is tested only between steps. A step that runs out midway goes on with zeros,
    // which the device treats as reads that time out, so it still ends after its attempts.
    for (int step = 0; step < 8 && !input.Empty(); ++step) {
        if ((input.Byte() & 1) != 0) FuzzSendCommand(hid, device, input);
        else FuzzQuery(hid, device, input);
    }
    return 0;
}
