#pragma once
#include <string>
#include <vector>

#include "protocol/CommandReporter.h"

// Keeps what the framed operations reported, in order.
class RecordingReporter : public CommandReporter {
public:
    std::vector<std::string> reports;  // "erase refused", "chunk refused", "crc exchange failed"
    void EraseRefused() override { reports.push_back("erase refused"); }
    void ChunkRefused() override { reports.push_back("chunk refused"); }
    void CrcExchangeFailed() override { reports.push_back("crc exchange failed"); }
};
