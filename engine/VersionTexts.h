#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A version number in hundredths as the user reads it: divided by 100 in
// single precision and shown with two decimals (105 -> "1.05").
std::string FormatVersionNumber(std::uint16_t version);

// The confirmation text: the file's version after `firmwareVersionLabel`
// (text 18), the device's after `currentIsLabel` (text 15); each side's
// beta part only where its beta number is not 0.
std::string ConfirmationText(const std::string& firmwareVersionLabel, std::uint32_t fileVersionWord,
                             const std::string& currentIsLabel, std::uint32_t deviceVersionWord);

// "The firmware is not supported" with the file's whole product ID and one
// "find pid" line per attached wired product.
std::string NotSupportedText(std::uint32_t filePid, const std::vector<std::uint16_t>& attachedPids);

// True when `a` and `b` are the same text, or the same update result in
// either language: records made before the result had an English form show
// the Chinese one, and still replay.
bool SameResultText(const std::string& a, const std::string& b);

// What a replay accepts for a recorded box: the same text, the same result
// in the other language, or the recorded text followed by lines of today's
// (the confirmation names what it writes since).
bool SameShownText(const std::string& recorded, const std::string& shown);

// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
