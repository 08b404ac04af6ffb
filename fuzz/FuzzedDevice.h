#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "hid/HidBackend.h"
#include "protocol/Reports.h"

// A device whose every input report comes from the fuzz input. Each read
// takes one byte that says what arrives:
//   0 mod 4  nothing (the read times out, or a drain finds nothing)
//   1 mod 4  64 raw bytes from the input
//   2 mod 4  a framed reply that echoes the last command's code: status,
//            length and 46 data bytes from the input
//   3 mod 4  a reply with the last query's marker bytes, the rest from the input
// The echoing forms get the fuzzer past the "is this my reply" checks
// quickly, so that it spends its time on what follows them.
class FuzzedDevice : public HidBackend {
public:
    static constexpr DeviceHandle Handle = 7;

    explicit FuzzedDevice(FuzzInput& input) : input_(input) {}

    std::vector<Report> written;  // every report written
    // What each waiting read (not a drain) got: a report, or nothing.
    std::vector<std::optional<Report>> answered;

    std::vector<HidInterfaceInfo> Enumerate() override { return {}; }
    DeviceHandle Open(const std::string&) override { return Handle; }
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int) override
    {
        FUZZ_CHECK(handle == Handle && length == ReportSize);
        Report report{};
        std::copy_n(data, ReportSize, report.begin());
        written.push_back(report);
        return 1;
    }
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override
    {
        FUZZ_CHECK(handle == Handle && length == ReportSize);
        const std::uint8_t form = input_.Byte();
        std::optional<Report> report;
        if (form % 4 != 0) report = Arriving(form % 4);
        if (timeoutMs != 0) answered.push_back(report);
        if (!report) return -1;
        std::copy(report->begin(), report->end(), data);
        return 1;
    }
    void Close(DeviceHandle) override {}

private:
    Report Arriving(int form)
    {
        Report report{};
        if (form == 1) {
            const std::vector<std::uint8_t> raw = input_.Bytes(ReportSize);
            std::copy(raw.begin(), raw.end(), report.begin());
            return report;
        }
        const Report request = written.empty() ? Report{} : written.back();
        const std::vector<std::uint8_t> head = input_.Bytes(8);
        const std::vector<std::uint8_t> rest = input_.Bytes(ReportSize - 8);
        std::copy(rest.begin(), rest.end(), report.begin() + 8);
        report[0] = ReplyReportId;
        if (form == 2) {
            report[2] = head[0] < 16 ? head[0] : 0;  // status: mostly 0
            report[4] = request[2];                  // the command's code, low 16 bits
            report[5] = request[3];
            report[6] = head[1];                     // data length, any value
            report[7] = head[2] < 16 ? head[2] : 0;
        } else if (request[1] == TargetWired) {
            report[1] = QueryDeviceVersionReplyTag;  // 2, 0x22, then the version
            std::copy_n(head.begin(), 6, report.begin() + 2);
        } else {
            report[1] = 4;  // 2, 4, 3, code, then the answer
            report[2] = 3;
            report[3] = request[2];
            std::copy_n(head.begin(), 4, report.begin() + 4);
        }
        return report;
    }

    FuzzInput& input_;
};
