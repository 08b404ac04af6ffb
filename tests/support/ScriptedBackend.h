#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hid/HidBackend.h"
#include "protocol/Reports.h"

// A HID backend for transport and protocol tests: lists the interfaces it
// is given, records every open, write and read, and answers reads from a
// script. Reports "waiting" are what a drain finds; scripted replies are
// what a waiting read gets (nullopt = the read times out).
class ScriptedBackend : public HidBackend {
public:
    std::vector<HidInterfaceInfo> interfaces;
    std::deque<Report> waiting;
    std::deque<std::optional<Report>> replies;

    std::vector<std::string> opened;          // paths, in order
    std::vector<Report> written;              // every report written
    std::vector<std::string> calls;           // "write", "read 1000", "read 0", "close"
    int writeResult = 1;

    std::vector<HidInterfaceInfo> Enumerate() override { return interfaces; }
    DeviceHandle Open(const std::string& path) override;
    int Write(DeviceHandle handle, const std::uint8_t* data, std::size_t length, int timeoutMs) override;
    int Read(DeviceHandle handle, std::uint8_t* data, std::size_t length, int timeoutMs) override;
    void Close(DeviceHandle handle) override;

    // Number of calls that start with `prefix`.
    int Count(const std::string& prefix) const;
};

// A reply report: report ID 2, status, code, data length and data at 18.
Report MakeReply(std::uint16_t status, std::uint16_t code, std::vector<std::uint8_t> data = {});
