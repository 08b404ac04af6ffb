#include "emulator/DeviceReplies.h"

#include <algorithm>

#include "bytes/LittleEndian.h"

namespace {

// Both keyboard queries answer 2, 4, 3, <query code> in bytes 0..3.
Report KeyboardQueryReply(std::uint32_t queryCode)
{
    Report reply{};
    reply[0] = ReplyReportId;
    reply[1] = TargetKeyboardQuery;
    reply[2] = 3;
    reply[3] = static_cast<std::uint8_t>(queryCode);
    return reply;
}

}  // namespace

Report FramedReply(std::uint8_t target, std::uint16_t status, std::uint16_t code,
                   std::span<const std::uint8_t> data)
{
    Report reply{};
    const std::size_t length = std::min(data.size(), MaxPayload);
    reply[ReplyLayout::ReportId] = ReplyReportId;
    reply[1] = target;
    PutU16(&reply[ReplyLayout::Status], status);
    PutU16(&reply[ReplyLayout::Code], code);
    PutU16(&reply[ReplyLayout::Length], static_cast<std::uint16_t>(length));
    std::copy_n(data.begin(), length, reply.begin() + ReplyLayout::Data);
    return reply;
}

Report DeviceVersionReply(std::uint32_t version)
{
    Report reply{};
    reply[0] = ReplyReportId;
    reply[1] = QueryDeviceVersionReplyTag;
    PutU32(&reply[2], version);
    return reply;
}

Report KeyboardVersionReply(std::uint32_t version)
{
    Report reply = KeyboardQueryReply(QueryKeyboardVersionCode);
    PutU32(&reply[11], version);
    return reply;
}

Report KeyboardLinkReply(bool linked)
{
    Report reply = KeyboardQueryReply(QueryKeyboardLinkCode);
    reply[10] = linked ? 1 : 0;
    return reply;
}
