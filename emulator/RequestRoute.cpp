#include "emulator/RequestRoute.h"

#include "bytes/LittleEndian.h"

namespace {

bool IsDeviceVersionQuery(const Report& request)
{
    return request[2] == 0 && request[3] == QueryDeviceVersionTag && request[4] == 1;
}

}  // namespace

RequestRoute RouteRequest(EmulatedProduct cableDevice, const Report& request, bool keyboardLinked)
{
    if (request[CommandLayout::ReportId] != CommandReportId) return {};
    const std::uint32_t code = GetU32(&request[CommandLayout::Code]);
    const bool onDongle = cableDevice == EmulatedProduct::Dongle;
    switch (request[CommandLayout::Target]) {
    case TargetWired:
        if (IsDeviceVersionQuery(request))
            return {RequestKind::DeviceVersionQuery, cableDevice, false, QueryDeviceVersionTag};
        return {RequestKind::Framed, cableDevice, false, code};
    case TargetWireless:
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
