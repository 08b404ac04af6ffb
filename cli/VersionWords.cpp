/*
 * Turns version words into text and typed text into numbers. ParseVersionNumber splits its text at
 * the dot and hands both parts to ParseNumber, which checks digits and range. Bad input gives
 * nullopt, not a clamped or partial value.
 */
#include "cli/VersionWords.h"

#include <cerrno>
#include <cstdlib>

#include "engine/VersionTexts.h"

std::string VersionWordText(std::uint32_t versionWord)
{
    const auto number = static_cast<std::uint16_t>(versionWord & 0xFFFF);
    const auto beta = static_cast<std::uint16_t>(versionWord >> 16);
    std::string text = FormatVersionNumber(number);
    // 0x00030069 has 105 in the low half and 3 in the high half, so it reads "1.05 beta:3".
    if (beta != 0) text += " beta:" + std::to_string(beta);
    return text;
}

std::optional<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t max)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // strtoull alone would accept leading blanks, a sign and trailing text. A bare "0x" is too
    // short to count as hexadecimal and fails here on its x.
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return std::nullopt;
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno == ERANGE || value > max) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint16_t> ParseVersionNumber(const std::string& text)
{
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    if (whole.empty() || (dot != std::string::npos && (fraction.empty() || fraction.size() > 2)))
        return std::nullopt;
    // Needed because ParseNumber would also take "0x10" as a whole part.
    const bool decimalOnly = whole.find_first_not_of("0123456789") == std::string::npos &&
                             fraction.find_first_not_of("0123456789") == std::string::npos;
    if (!decimalOnly) return std::nullopt;
    const auto units = ParseNumber(whole, 655);
    const auto hundredths = fraction.empty() ? std::optional<std::uint32_t>(0) : ParseNumber(fraction, 99);
    if (!units || !hundredths) return std::nullopt;
    const std::uint32_t value = *units * 100 + (fraction.size() == 1 ? *hundredths * 10 : *hundredths);
    // Both parts can be in range and the sum still too large: 655.36 gives 65536.
    if (value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}
