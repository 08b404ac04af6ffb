/*
 * Decides from a request's report ID, target and code which device acts on it and whether it
 * crosses the radio. It keeps no state; the caller passes in the link state, and a default route
 * means the request is ignored.
 */
#include "emulator/RequestRoute.h"

#include "bytes/LittleEndian.h"
#include "protocol/QueryLayout.h"

namespace {

bool IsDeviceVersionQuery(const Report& request)
{
    namespace Layout = DeviceVersionQueryLayout::Request;
    return request[Layout::Zero] == 0 && request[Layout::Tag] == QueryDeviceVersionTag && request[Layout::One] == 1;
}

}  // namespace

RequestRoute RouteRequest(EmulatedProduct cableDevice, const Report& request, bool keyboardLinked)
{
    if (request[CommandLayout::ReportId] != CommandReportId) return {};
    const std::uint32_t code = GetU32(&request[CommandLayout::Code]);
    const bool onDongle = cableDevice == EmulatedProduct::Dongle;
    switch (request[CommandLayout::Target]) {
    case TargetWired:
        // Version queries share their target with framed commands, so this test must come first or
        // they would be taken for commands.
        if (IsDeviceVersionQuery(request))
            return {RequestKind::DeviceVersionQuery, cableDevice, false, QueryDeviceVersionTag};
        return {RequestKind::Framed, cableDevice, false, code};
    case TargetWireless:
        // Without a link a wireless command gets no reply at all, whereas the dongle still answers
        // the keyboard queries below.
        if (!onDongle || !keyboardLinked) return {};
        return {RequestKind::Framed, EmulatedProduct::Keyboard, true, code};
    case TargetKeyboardQuery:
        if (!onDongle) return {};
        if (code == QueryKeyboardVersionCode)
            return {RequestKind::KeyboardVersionQuery, EmulatedProduct::Dongle, true, code};
        if (code == QueryKeyboardLinkCode)
            return {RequestKind::KeyboardLinkQuery, EmulatedProduct::Dongle, true, code};
        return {};
    default:
        return {};
    }
}
