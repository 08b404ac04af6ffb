#pragma once
#include <cstdint>

// The UI language that selects the Chinese texts, and the one the tool
// answers when it cannot tell.
inline constexpr std::uint16_t kLangChineseSimplified = 0x0804;
inline constexpr std::uint16_t kLangEnglishUS = 0x0409;
