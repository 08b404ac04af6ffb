#pragma once
#include <cstdint>
#include <string_view>

// The locale variables that name the language of messages, in the order
// they take precedence. A null pointer stands for an unset variable.
struct LocaleVariables {
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = nullptr;
};

// The UI language a locale name stands for: Simplified Chinese (0x0804) for
// zh_CN and zh-Hans, English (0x0409) for every other name, zh_TW and zh_HK
// included, since only the Simplified Chinese texts exist.
std::uint16_t UiLanguageOfLocale(std::string_view locale);

// The language of the first variable that is set and not empty.
std::uint16_t UiLanguageOf(const LocaleVariables& variables);

// The language of this process's environment, read anew at each call.
std::uint16_t UserUiLanguageFromEnvironment();
