/*
 * Stands in for a HID device by keeping two queues of reports and a log of calls. Writes are
 * copied into fixed-size reports and logged, reads consume the queues, and a test fills the queues
 * beforehand, often with MakeReply, and inspects the log afterwards.
 */
#include "tests/support/ScriptedBackend.h"

#include <algorithm>
#include <cstring>

#include "bytes/LittleEndian.h"

DeviceHandle ScriptedBackend::Open(const std::string& path)
{
    opened.push_back(path);
    return static_cast<DeviceHandle>(opened.size());
}

int ScriptedBackend::Write(DeviceHandle, const std::uint8_t* data, std::size_t length, int)
{
    Report report{};
    std::memcpy(report.data(), data, std::min(length, report.size()));
    written.push_back(report);
    calls.push_back("write");
    return writeResult;
}

int ScriptedBackend::Read(DeviceHandle, std::uint8_t* data, std::size_t length, int timeoutMs)
{
    calls.push_back("read " + std::to_string(timeoutMs));
    std::optional<Report> report;
    // A waiting report goes first whatever the timeout, so a read with timeout 0 drains these and
    // never uses up a scripted reply.
    if (!waiting.empty()) {
        report = waiting.front();
        waiting.pop_front();
    } else if (timeoutMs > 0 && !replies.empty()) {
        report = replies.front();
        replies.pop_front();
    }
    // Reached with an empty script or a nullopt entry, which has been consumed by now.
    if (!report) return -1;
    std::memcpy(data, report->data(), std::min(length, report->size()));
    return 1;
}

void ScriptedBackend::Close(DeviceHandle) { calls.push_back("close"); }

int ScriptedBackend::Count(const std::string& prefix) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        // Matches at position 0 only: "read" counts every read, "read 0" just the drains.
        return call.rfind(prefix, 0) == 0;
    }));
}

Report MakeReply(std::uint16_t status, std::uint16_t code, std::vector<std::uint8_t> data)
{
    Report reply{};
    reply[0] = ReplyReportId;
    PutU16(&reply[2], status);
    PutU16(&reply[4], code);
    PutU16(&reply[6], static_cast<std::uint16_t>(data.size()));
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 46), reply.begin() + 18);
    return reply;
}
