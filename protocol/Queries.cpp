#include "protocol/Queries.h"

#include <functional>

#include "bytes/LittleEndian.h"
#include "hid/CHid.h"

namespace {

Report KeyboardQuery(std::uint32_t queryCode)
{
    Report request{};
    request[0] = CommandReportId;
    request[1] = TargetKeyboardQuery;
    PutU32(&request[2], queryCode);
    return request;
}

bool IsKeyboardReply(const Report& reply, std::uint32_t queryCode)
{
    return reply[0] == ReplyReportId && reply[1] == 4 && reply[2] == 3 && reply[3] == queryCode;
}

// The exchange all three queries share. A read that brings nothing leaves
// the cleared buffer, which never matches since byte 0 must be 2.
std::uint32_t Query(CHid& hid, DeviceHandle device, const Report& request,
                    const std::function<bool(const Report&)>& accepts,
                    const std::function<std::uint32_t(const Report&)>& result)
{
    if (device == kNoDevice) return 0;
    for (int attempt = 0; attempt < QueryAttempts; ++attempt) {
        hid.DrainReports(device);
        hid.WriteReport(device, request.data(), request.size());
        Report reply{};
        hid.ReadReport(device, reply.data(), reply.size());
        if (accepts(reply)) return result(reply);
    }
    return 0;
}

}  // namespace

Report DeviceVersionRequest()
{
    Report request{};
    request[0] = CommandReportId;
    request[1] = TargetWired;
    request[3] = QueryDeviceVersionTag;
    request[4] = 1;
    return request;
}

Report KeyboardVersionRequest() { return KeyboardQuery(QueryKeyboardVersionCode); }
Report KeyboardLinkRequest() { return KeyboardQuery(QueryKeyboardLinkCode); }

std::uint32_t QueryDeviceVersion(CHid& hid, DeviceHandle device)
{
    return Query(
        hid, device, DeviceVersionRequest(),
        [](const Report& r) { return r[0] == ReplyReportId && r[1] == QueryDeviceVersionReplyTag; },
        [](const Report& r) { return GetU32(&r[2]); });
}

std::uint32_t QueryKeyboardVersion(CHid& hid, DeviceHandle dongle)
{
    return Query(
        hid, dongle, KeyboardVersionRequest(),
        [](const Report& r) { return IsKeyboardReply(r, QueryKeyboardVersionCode); },
        [](const Report& r) { return GetU32(&r[11]); });
}

std::uint32_t QueryKeyboardLink(CHid& hid, DeviceHandle dongle)
{
    return Query(
        hid, dongle, KeyboardLinkRequest(),
        [](const Report& r) { return IsKeyboardReply(r, QueryKeyboardLinkCode); },
        [](const Report& r) { return std::uint32_t{r[10]}; });
}
