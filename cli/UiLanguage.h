#pragma once
#include <cstdint>

// The UI language from the locale environment: the first of LC_ALL,
// LC_MESSAGES and LANG that is set decides. zh_CN and zh-Hans select the
// Chinese texts (0x0804); anything else, zh_TW and zh_HK included, English.
std::uint16_t UiLanguageFromEnvironment();
