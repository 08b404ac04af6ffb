#include "protocol/SendCommand.h"

#include <algorithm>
#include <cstring>

#include "bytes/Crc16.h"
#include "bytes/LittleEndian.h"
#include "hid/CHid.h"

Report BuildCommandReport(Route route, std::uint32_t code, std::uint16_t length, std::uint32_t byteCount,
                          std::uint32_t address, const std::uint8_t* payload)
{
    namespace L = CommandLayout;
    Report report{};
    report[L::ReportId] = CommandReportId;
    report[L::Target] = static_cast<std::uint8_t>(route);
    PutU32(&report[L::Code], code);
    PutU16(&report[L::Length], length);
    const std::size_t copied = payload != nullptr ? std::min<std::size_t>(length, MaxPayload) : 0;
    if (copied > 0) std::memcpy(&report[L::Payload], payload, copied);
    // The CRC covers the payload as placed in the report; without payload
    // bytes it is the CRC of nothing, 0xFFFF, whatever `length` says.
    PutU16(&report[L::Crc], Crc16(&report[L::Payload], static_cast<std::int32_t>(copied)));
    PutU32(&report[L::ByteCount], byteCount);
    PutU32(&report[L::Address], address);
    return report;
}

bool IsAcceptedReply(const Report& reply, std::uint32_t code)
{
    namespace L = ReplyLayout;
    return reply[L::ReportId] == ReplyReportId && GetU16(&reply[L::Status]) == 0 &&
           GetU16(&reply[L::Code]) == (code & 0xFFFF);
}

namespace {

// A reply that is not this command's own answer: another report ID, or
// another command's code. This command's answer may still be on its way.
bool IsForeignReply(const Report& reply, std::uint32_t code)
{
    return reply[ReplyLayout::ReportId] != ReplyReportId ||
           GetU16(&reply[ReplyLayout::Code]) != (code & 0xFFFF);
}

// Waits until the handle has stayed quiet for one whole read wait, dropping
// what arrives. Bounded, so that a device flooding reports cannot hold the
// caller.
void AwaitQuietHandle(CHid& hid, DeviceHandle device)
{
    Report dropped{};
    for (int i = 0; i < 256 && hid.ReadReport(device, dropped.data(), dropped.size()) == 1; ++i) {
    }
}

// What the attempts of one exchange came to.
struct Attempts {
    bool accepted = false;
    // Set when an attempt saw no answer of its own: the device may still owe
    // a reply, which must not be taken for a later exchange's answer. A 0xC3
    // reply does not say which range it is for, so its content cannot tell.
    bool replyOwed = false;
    Report reply{};
};

Attempts MakeAttempts(CHid& hid, DeviceHandle device, const Report& request, std::uint32_t code)
{
    Attempts made;
    for (int attempt = 0; attempt < SendCommandAttempts && !made.accepted; ++attempt) {
        hid.DrainReports(device);
        hid.WriteReport(device, request.data(), request.size());  // the read follows whatever it returned
        made.reply.fill(0);
        if (hid.ReadReport(device, made.reply.data(), made.reply.size()) != 1) {
            made.replyOwed = true;
            continue;
        }
        // Within one exchange every attempt sends the same bytes, so an
        // earlier attempt's late reply answers this one just as well.
        made.accepted = IsAcceptedReply(made.reply, code);
        if (!made.accepted && IsForeignReply(made.reply, code)) made.replyOwed = true;
    }
    return made;
}

}  // namespace

bool SendCommand(CHid& hid, Route route, DeviceHandle device, std::uint32_t code, std::uint16_t length,
                 std::uint32_t byteCount, std::uint32_t address, const std::uint8_t* payload,
                 std::uint8_t* replyData, std::size_t replyCapacity, std::uint16_t* replyLength)
{
    if (device == kNoDevice) return false;
    const Report request = BuildCommandReport(route, code, length, byteCount, address, payload);
    const Attempts made = MakeAttempts(hid, device, request, code);
    // Costs nothing when every attempt got its own answer.
    if (made.replyOwed) AwaitQuietHandle(hid, device);
    if (!made.accepted) return false;
    const std::uint16_t announced = GetU16(&made.reply[ReplyLayout::Length]);
    if (replyLength != nullptr) *replyLength = announced;
    if (replyData != nullptr) {
        // Never read past the reply nor write past the caller's buffer.
        const std::size_t count = std::min({std::size_t{announced}, MaxPayload, replyCapacity});
        std::memcpy(replyData, &made.reply[ReplyLayout::Data], count);
    }
    return true;
}
