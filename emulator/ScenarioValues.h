#pragma once
#include <cstdint>
#include <string>

#include "emulator/Scenario.h"

// Parsers for the values of scenario files. Each returns false with a short
// reason in `error` when the text does not fit.
bool ParseYesNo(const std::string& text, bool& out, std::string& error);
bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& out,
                   std::string& error);
bool ParseReal(const std::string& text, double& out, std::string& error);

// "1.04" (hundredths), "1.04 beta 3" (beta in the high 16 bits) or a raw
// word "0x00030068".
bool ParseVersionWord(const std::string& text, std::uint32_t& out, std::string& error);

// "refuse_chunk device=keyboard at=12 count=1", "drop_reply p=0.02 code=3".
bool ParseFaultRule(const std::string& text, FaultRule& out, std::string& error);

// "0x1234:0x5678" or "0x1234:0x5678:1".
bool ParseUnrelatedDevice(const std::string& text, HidInterfaceInfo& out, std::string& error);
