#pragma once
#include <string>

#include "protocol/Reports.h"

// What a report the tool writes asks, for a person: "block CRC (0xc3),
// block 3", "write chunk (3), block 0 at 0x2e", "device version query".
std::string DescribeRequest(const Report& request);
