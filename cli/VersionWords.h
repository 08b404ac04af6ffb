#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A version word (number in the low 16 bits, beta in the high 16) as the
// confirmation shows it: "1.05", or "1.05 beta:3" for a beta.
std::string VersionWordText(std::uint32_t versionWord);

// "1.05" -> 105, "2" -> 200, "1.5" -> 150: at most two decimals and at
// most 655.35, so that the number shown later is exactly the one given.
std::optional<std::uint16_t> ParseVersionNumber(const std::string& text);

// A decimal or 0x-prefixed hexadecimal number up to `max`.
std::optional<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t max);
