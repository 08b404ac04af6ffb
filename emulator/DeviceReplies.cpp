/*
 * Builds the input reports that answer the host: framed replies with a status and data, the device
 * version reply, and the keyboard query replies, which share one prefix. Each report starts
 * zeroed, so bytes that no field sets go out as 0.
 */
#include "emulator/DeviceReplies.h"

#include <algorithm>

#include "bytes/LittleEndian.h"
#include "protocol/QueryLayout.h"

namespace {

namespace KeyboardReply = KeyboardQueryLayout::Reply;
namespace VersionReply = DeviceVersionQueryLayout::Reply;

// Both keyboard queries answer 2, 4, 3, <query code> before their result.
Report KeyboardQueryReply(std::uint32_t queryCode)
{
    Report reply{};
    reply[KeyboardReply::ReportId] = ReplyReportId;
    reply[KeyboardReply::Target] = TargetKeyboardQuery;
    reply[KeyboardReply::Kind] = KeyboardQueryLayout::KeyboardQueryReplyKind;
    // The code has one byte in the reply, so only its low 8 bits are kept.
    reply[KeyboardReply::Code] = static_cast<std::uint8_t>(queryCode);
    return reply;
}

}  // namespace

Report FramedReply(std::uint8_t target, std::uint16_t status, std::uint16_t code,
                   std::span<const std::uint8_t> data)
{
    Report reply{};
    // Data that is too long is cut, not refused, and the length field tells the cut size: 60 bytes
    // go out as 46 with length 46. Without the limit the copy would run past the report.
    const std::size_t length = std::min(data.size(), MaxPayload);
    reply[ReplyLayout::ReportId] = ReplyReportId;
    reply[ReplyLayout::Target] = target;
    PutU16(&reply[ReplyLayout::Status], status);
    PutU16(&reply[ReplyLayout::Code], code);
    PutU16(&reply[ReplyLayout::Length], static_cast<std::uint16_t>(length));
    std::copy_n(data.begin(), length, reply.begin() + ReplyLayout::Data);
    return reply;
}

Report DeviceVersionReply(std::uint32_t version)
{
    Report reply{};
    reply[VersionReply::ReportId] = ReplyReportId;
    reply[VersionReply::Tag] = QueryDeviceVersionReplyTag;
    PutU32(&reply[VersionReply::Version], version);
    return reply;
}

Report KeyboardVersionReply(std::uint32_t version)
{
    // The prefix comes first with the query's own code, by which the version reply differs from
    // the link reply; the result is then written behind it.
    Report reply = KeyboardQueryReply(QueryKeyboardVersionCode);
    PutU32(&reply[KeyboardReply::Version], version);
    return reply;
}

Report KeyboardLinkReply(bool linked)
{
    Report reply = KeyboardQueryReply(QueryKeyboardLinkCode);
    reply[KeyboardReply::Linked] = linked ? 1 : 0;
    return reply;
}
