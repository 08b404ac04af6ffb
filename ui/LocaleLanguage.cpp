#include "ui/LocaleLanguage.h"

#include <cstdlib>

#include "ui/WindowServices.h"

namespace {

// True when `locale` is `language` alone or followed by one of `separators`
// ("zh_CN.UTF-8", "zh_CN@pinyin"), so that "zh_CNX" does not count.
bool NamesLanguage(std::string_view locale, std::string_view language, std::string_view separators)
{
    if (!locale.starts_with(language)) return false;
    if (locale.size() == language.size()) return true;
    return separators.find(locale[language.size()]) != std::string_view::npos;
}

}  // namespace

std::uint16_t UiLanguageOfLocale(std::string_view locale)
{
    if (NamesLanguage(locale, "zh_CN", ".@") || NamesLanguage(locale, "zh-Hans", "-_.@"))
        return kLangChineseSimplified;
    return kLangEnglishUS;
}

std::uint16_t UiLanguageOf(const LocaleVariables& variables)
{
    for (const char* value : {variables.lcAll, variables.lcMessages, variables.lang}) {
        if (value != nullptr && *value != '\0') return UiLanguageOfLocale(value);
    }
    return kLangEnglishUS;
}

std::uint16_t UserUiLanguageFromEnvironment()
{
    return UiLanguageOf({std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")});
}
