#include "protocol/Queries.h"

#include <functional>

#include "bytes/LittleEndian.h"
#include "hid/CHid.h"
#include "protocol/QueryLayout.h"

namespace {

namespace KeyboardRequest = KeyboardQueryLayout::Request;
namespace KeyboardReply = KeyboardQueryLayout::Reply;
namespace VersionRequest = DeviceVersionQueryLayout::Request;
namespace VersionReply = DeviceVersionQueryLayout::Reply;

// Code 10 gives 81 04 0A 00 00 00, followed by zeros up to the full 64 bytes.
Report KeyboardQuery(std::uint32_t queryCode)
{
    Report request{};
    request[KeyboardRequest::ReportId] = CommandReportId;
    request[KeyboardRequest::Target] = TargetKeyboardQuery;
    PutU32(&request[KeyboardRequest::Code], queryCode);
    return request;
}

// The reply carries just one byte of the code, compared here with the whole 32-bit value, so a
// query code must stay below 256 to match. This byte is what tells a version reply (10) from a
// link reply (11).
bool IsKeyboardReply(const Report& reply, std::uint32_t queryCode)
{
    return reply[KeyboardReply::ReportId] == ReplyReportId && reply[KeyboardReply::Target] == TargetKeyboardQuery &&
           reply[KeyboardReply::Kind] == KeyboardQueryLayout::KeyboardQueryReplyKind &&
           reply[KeyboardReply::Code] == queryCode;
}

bool IsDeviceVersionReply(const Report& reply)
{
    return reply[VersionReply::ReportId] == ReplyReportId && reply[VersionReply::Tag] == QueryDeviceVersionReplyTag;
}

// The exchange all three queries share. A read that brings nothing leaves
// the cleared buffer, which never matches since its report ID must be 2.
std::optional<std::uint32_t> Ask(CHid& hid, DeviceHandle device, const Report& request,
                                 const std::function<bool(const Report&)>& accepts,
                                 const std::function<std::uint32_t(const Report&)>& result)
{
    if (device == kNoDevice) return std::nullopt;
    for (int attempt = 0; attempt < QueryAttempts; ++attempt) {
        hid.DrainReports(device);
        hid.WriteReport(device, request.data(), request.size());
        Report reply{};
        hid.ReadReport(device, reply.data(), reply.size());
        if (accepts(reply)) return result(reply);
    }
    return std::nullopt;
}

std::uint32_t Query(CHid& hid, DeviceHandle device, const Report& request,
                    const std::function<bool(const Report&)>& accepts,
                    const std::function<std::uint32_t(const Report&)>& result)
{
    return Ask(hid, device, request, accepts, result).value_or(0);
}

bool IsKeyboardVersionReply(const Report& r) { return IsKeyboardReply(r, QueryKeyboardVersionCode); }
std::uint32_t DeviceVersionOf(const Report& r) { return GetU32(&r[VersionReply::Version]); }
std::uint32_t KeyboardVersionOf(const Report& r) { return GetU32(&r[KeyboardReply::Version]); }

}  // namespace

Report DeviceVersionRequest()
{
    Report request{};
    request[VersionRequest::ReportId] = CommandReportId;
    request[VersionRequest::Target] = TargetWired;
    request[VersionRequest::Tag] = QueryDeviceVersionTag;
    request[VersionRequest::One] = 1;
    return request;
}

Report KeyboardVersionRequest() { return KeyboardQuery(QueryKeyboardVersionCode); }
Report KeyboardLinkRequest() { return KeyboardQuery(QueryKeyboardLinkCode); }

std::uint32_t QueryDeviceVersion(CHid& hid, DeviceHandle device)
{
    return Query(hid, device, DeviceVersionRequest(), IsDeviceVersionReply, DeviceVersionOf);
}

std::uint32_t QueryKeyboardVersion(CHid& hid, DeviceHandle dongle)
{
    return Query(hid, dongle, KeyboardVersionRequest(), IsKeyboardVersionReply, KeyboardVersionOf);
}

std::optional<std::uint32_t> AskDeviceVersion(CHid& hid, DeviceHandle device)
{
    return Ask(hid, device, DeviceVersionRequest(), IsDeviceVersionReply, DeviceVersionOf);
}

std::optional<std::uint32_t> AskKeyboardVersion(CHid& hid, DeviceHandle dongle)
{
    return Ask(hid, dongle, KeyboardVersionRequest(), IsKeyboardVersionReply, KeyboardVersionOf);
}

std::uint32_t QueryKeyboardLink(CHid& hid, DeviceHandle dongle)
{
    // The link state is the single byte 10, passed on as it came, so callers should test for
    // nonzero and not for 1.
    return Query(
        hid, dongle, KeyboardLinkRequest(),
        [](const Report& r) { return IsKeyboardReply(r, QueryKeyboardLinkCode); },
        [](const Report& r) { return std::uint32_t{r[KeyboardReply::Linked]}; });
}
