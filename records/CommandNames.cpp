/*
 * Puts a command report into a short phrase for a person to read. DescribeRequest tests the report
 * ID first, then the keyboard target, then the version tag, and reads the code as an ordinary
 * command only when the target and tag tests fall through. A code without a phrase of its own is
 * still shown, in hex.
 */
#include "records/CommandNames.h"

#include <cstdio>

#include "bytes/LittleEndian.h"
#include "protocol/QueryLayout.h"

namespace {

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
    return text;
}

std::string Block(std::uint32_t address)
{
    // The division rounds down, so an address inside a block names that block; the hex keeps the
    // exact place.
    return "block " + std::to_string(address / BlockSize) + " (address " + Hex(address) + ")";
}

}  // namespace

std::string DescribeRequest(const Report& request)
{
    if (request[CommandLayout::ReportId] != CommandReportId) return "a report that is not a command";
    if (request[CommandLayout::Target] == TargetKeyboardQuery) {
        const std::uint32_t code = GetU32(&request[CommandLayout::Code]);
        if (code == QueryKeyboardVersionCode) return "keyboard version query";
        if (code == QueryKeyboardLinkCode) return "keyboard link query";
        return "keyboard query " + Hex(code);
    }
    if (request[DeviceVersionQueryLayout::Request::Tag] == QueryDeviceVersionTag) return "device version query";
    const std::uint32_t code = GetU32(&request[CommandLayout::Code]);
    const std::uint32_t address = GetU32(&request[CommandLayout::Address]);
    switch (code) {
    case CmdBeginUpdate:
        return "begin update (0xc1)";
    case CmdEraseFlash:
        return "erase (4), " + Block(address);
    case CmdWriteFirmware:
        return "write chunk (3), " + Block(address);
    case CmdBlockCrc:
        // The block asked about stands in the payload here, not in the Address field that erase
        // and write use.
        return "block CRC (0xc3), " + Block(GetU32(&request[CommandLayout::Payload]));
    case CmdFinishUpdate:
        return "finish update (0xc4)";
    case CmdRestartDevice:
        return "restart (7)";
    default:
        return "command " + Hex(code);
    }
}
