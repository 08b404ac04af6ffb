/*
 * Turns the value part of a scenario line into numbers, versions, fault rules and device entries.
 * The numeric parsers at the bottom, ParseUnsigned and ParseReal, insist that the whole text is a
 * number; the others split the text into words, hand the pieces down and check how they combine.
 * Each parser returns false with a reason in `error`, and those called from outside write `out`
 * only on success. Nothing is kept between calls.
 */
#include "emulator/ScenarioValues.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// Empty pieces are dropped, so several separators in a row count as one and a text of blanks gives
// no words.
std::vector<std::string> SplitWords(const std::string& text, char separator = ' ')
{
    std::vector<std::string> words;
    std::string word;
    std::istringstream stream(text);
    while (std::getline(stream, word, separator))
        if (!word.empty()) words.push_back(word);
    return words;
}

bool ParseU32(const std::string& text, std::uint32_t& out, std::string& error)
{
    std::uint64_t value = 0;
    if (!ParseUnsigned(text, 0xFFFFFFFFu, value, error)) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// "1.04" -> 104: at most two decimals, so the text and the word agree.
bool ParseHundredths(const std::string& text, std::uint32_t& out, std::string& error)
{
    const auto dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    std::uint64_t units = 0;
    std::uint64_t hundredths = 0;
    // 655 is the largest whole part that can fit, since the result must stay within 16 bits:
    // 655.35 gives 65535 and passes, while 655.36 gets through here and is refused by the check on
    // the sum.
    if (fraction.size() > 2 || !ParseUnsigned(whole, 655, units, error) ||
        (!fraction.empty() && !ParseUnsigned(fraction, 99, hundredths, error))) {
        error = "bad version number '" + text + "'";
        return false;
    }
    // A single decimal means tenths: "1.5" gives 1 * 100 + 50 = 150, the same as "1.50", while
    // "1.05" gives 105.
    if (fraction.size() == 1) hundredths *= 10;
    const std::uint64_t value = units * 100 + hundredths;
    if (value > 0xFFFF) {
        error = "version number too large '" + text + "'";
        return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

constexpr std::array<std::pair<const char*, FaultKind>, 8> FaultNames{{
    {"drop_reply", FaultKind::DropReply},
    {"late_reply", FaultKind::LateReply},
    {"bad_status", FaultKind::BadStatus},
    {"wrong_code", FaultKind::WrongCode},
    {"refuse_erase", FaultKind::RefuseErase},
    {"refuse_chunk", FaultKind::RefuseChunk},
    {"unplug", FaultKind::Unplug},
    {"radio_drop", FaultKind::RadioDrop},
}};

bool ParseFaultKind(const std::string& text, FaultKind& out, std::string& error)
{
    for (const auto& [name, kind] : FaultNames) {
        if (text == name) {
            out = kind;
            return true;
        }
    }
    error = "unknown fault kind '" + text + "'";
    return false;
}

bool ParseDeviceSelector(const std::string& text, DeviceSelector& out, std::string& error)
{
    if (text == "keyboard") out = DeviceSelector::Keyboard;
    else if (text == "dongle") out = DeviceSelector::Dongle;
    else if (text == "any") out = DeviceSelector::Any;
    else {
        error = "unknown device '" + text + "'";
        return false;
    }
    return true;
}

bool ParseFaultOption(const std::string& word, FaultRule& rule, std::string& error)
{
    // A word without '=' becomes a name with an empty value, so a bare "at" is reported as a bad
    // number and not as an unknown option.
    const auto equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (name == "device") return ParseDeviceSelector(value, rule.device, error);
    if (name == "p") {
        if (!ParseReal(value, rule.probability, error)) return false;
        // NaN fails both comparisons and is refused. The rule already holds the rejected value
        // here, but ParseFaultRule then discards its local rule.
        if (rule.probability >= 0.0 && rule.probability <= 1.0) return true;
        error = "p must lie between 0 and 1";
        return false;
    }
    if (name == "code") {
        std::uint64_t code = 0;
        // The limit keeps the code non-negative as an int, so it cannot be mistaken for -1, which
        // stands for any command.
        if (!ParseUnsigned(value, 0xFFFF, code, error)) return false;
        rule.onlyCode = static_cast<int>(code);
        return true;
    }
    if (name == "back") {
        std::uint32_t milliseconds = 0;
        if (!ParseU32(value, milliseconds, error)) return false;
        rule.backAfterMs = milliseconds;
        return true;
    }
    if (name == "at" || name == "count") {
        std::uint32_t number = 0;
        if (!ParseU32(value, number, error)) return false;
        // Zero has other meanings in a rule: atRequest 0 selects the probability mode, and a count
        // of 0 would keep the rule from firing.
        if (number == 0) {
            error = name + " must be at least 1";
            return false;
        }
        (name == "at" ? rule.atRequest : rule.count) = number;
        return true;
    }
    error = "unknown fault option '" + word + "'";
    return false;
}

}  // namespace

bool ParseYesNo(const std::string& text, bool& out, std::string& error)
{
    if (text == "yes" || text == "true" || text == "on" || text == "1") out = true;
    else if (text == "no" || text == "false" || text == "off" || text == "0") out = false;
    else {
        error = "expected yes or no, got '" + text + "'";
        return false;
    }
    return true;
}

bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t& out,
                   std::string& error)
{
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Checked by hand because strtoull alone would skip leading blanks and accept a sign, turning
    // "-1" into a huge number. A bare "0x" is too short to count as hex and fails here on its 'x'.
    const bool allDigits = !digits.empty() &&
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // spoil a good number. It is the only sign of overflow when `max` is the largest 64-bit value,
    // as for the seed, because the clamped result is then not above `max`.
    errno = 0;
    const unsigned long long value = allDigits ? std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
    if (!allDigits || errno == ERANGE || value > max) {
        error = "bad number '" + text + "'";
        return false;
    }
    out = value;
    return true;
}

bool ParseReal(const std::string& text, double& out, std::string& error)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // `end` must reach the end of the text, so "0.5x" is refused instead of being read as 0.5.
    // ERANGE catches values too large for a double, such as 1e999.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE) {
        error = "bad number '" + text + "'";
        return false;
    }
    out = value;
    return true;
}

bool ParseVersionWord(const std::string& text, std::uint32_t& out, std::string& error)
{
    const auto words = SplitWords(text);
    // A word starting with 0x is taken as the finished 32-bit version word, with the beta number,
    // if there is one, already in its upper half.
    if (words.size() == 1 && words[0].rfind("0x", 0) == 0) return ParseU32(words[0], out, error);
    std::uint32_t number = 0;
    std::uint64_t beta = 0;
    if (words.size() == 1) {
        if (!ParseHundredths(words[0], number, error)) return false;
    } else if (words.size() == 3 && words[1] == "beta") {
        if (!ParseHundredths(words[0], number, error) || !ParseUnsigned(words[2], 0xFFFF, beta, error))
            return false;
    } else {
        error = "bad version '" + text + "'";
        return false;
    }
    // Both parts are limited to 16 bits, so they cannot overlap: "1.04 beta 3" gives 3 << 16 | 104
    // = 0x00030068. Without a beta the upper half stays 0.
    out = static_cast<std::uint32_t>(beta << 16) | number;
    return true;
}

bool ParseFaultRule(const std::string& text, FaultRule& out, std::string& error)
{
    const auto words = SplitWords(text);
    FaultRule rule;
    if (words.empty()) {
        error = "fault needs a kind";
        return false;
    }
    if (!ParseFaultKind(words[0], rule.kind, error)) return false;
    for (std::size_t i = 1; i < words.size(); ++i)
        if (!ParseFaultOption(words[i], rule, error)) return false;
    // True when both are set or neither is, so exactly one way of firing must be chosen. "p=0"
    // counts as not set: alone it is refused, next to at=3 it is accepted. `count` limits only
    // rules with `at`, as Fires does not look at it for a probability.
    if ((rule.atRequest == 0) == (rule.probability == 0.0)) {
        error = "fault needs either at=N or p=P";
        return false;
    }
    out = rule;
    return true;
}

bool ParseUnrelatedDevice(const std::string& text, HidInterfaceInfo& out, std::string& error)
{
    const auto parts = SplitWords(text, ':');
    std::uint64_t vendor = 0;
    std::uint64_t product = 0;
    // Stays at 2 when the text names no interface.
    std::uint64_t number = 2;
    if (parts.size() < 2 || parts.size() > 3 || !ParseUnsigned(parts[0], 0xFFFF, vendor, error) ||
        !ParseUnsigned(parts[1], 0xFFFF, product, error) ||
        (parts.size() == 3 && !ParseUnsigned(parts[2], 9, number, error))) {
        error = "expected VID:PID or VID:PID:INTERFACE, got '" + text + "'";
        return false;
    }
    // The limits above keep the path to 19 characters, as in "emu/1234-5678/mi_02", so it fits
    // with its terminator, and they make the narrowing casts below lossless.
    char path[32];
    std::snprintf(path, sizeof path, "emu/%04x-%04x/mi_%02u", static_cast<unsigned>(vendor),
                  static_cast<unsigned>(product), static_cast<unsigned>(number));
    out = HidInterfaceInfo{path, static_cast<std::uint16_t>(vendor),
                           static_cast<std::uint16_t>(product), static_cast<int>(number)};
    return true;
}
