#include "protocol/SendCommand.h"

#include <algorithm>
#include <cstring>

#include "hid/CHid.h"
#include "protocol/Crc16.h"
#include "state/ProcessState.h"

Report BuildCommandReport(std::uint32_t code, std::uint16_t length, std::uint32_t byteCount,
                          std::uint32_t address, const std::uint8_t* payload)
{
    namespace L = CommandLayout;
    Report report{};
    report[L::ReportId] = CommandReportId;
    report[L::Target] = g_viaDongle.load() != 0 ? TargetRelayed : TargetCable;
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

bool SendCommand(CHid& hid, DeviceHandle device, std::uint32_t code, std::uint16_t length,
                 std::uint32_t byteCount, std::uint32_t address, const std::uint8_t* payload,
                 std::uint8_t* replyData, std::size_t replyCapacity, std::uint16_t* replyLength)
{
    if (device == kNoDevice) return false;
    const Report request = BuildCommandReport(code, length, byteCount, address, payload);
    for (int attempt = 0; attempt < SendCommandAttempts; ++attempt) {
        hid.DrainReports(device);
        hid.WriteReport(device, request.data(), request.size());  // the read follows whatever it returned
        Report reply{};
        if (hid.ReadReport(device, reply.data(), reply.size()) != 1) continue;
        if (!IsAcceptedReply(reply, code)) continue;
        const std::uint16_t announced = GetU16(&reply[ReplyLayout::Length]);
        if (replyLength != nullptr) *replyLength = announced;
        if (replyData != nullptr) {
            // Never read past the reply nor write past the caller's buffer.
            const std::size_t count = std::min({std::size_t{announced}, MaxPayload, replyCapacity});
            std::memcpy(replyData, &reply[ReplyLayout::Data], count);
        }
        return true;
    }
    return false;
}
