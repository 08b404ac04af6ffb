/*
 * Picks the UI language by testing the start of the deciding locale variable.
 */
#include "cli/UiLanguage.h"

#include <cstdlib>
#include <string_view>

#include "ui/WindowServices.h"

std::uint16_t UiLanguageFromEnvironment()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with LC_ALL empty, LC_MESSAGES unset and
        // LANG=zh_CN.UTF-8, LANG decides and gives Chinese.
        if (value == nullptr || *value == '\0') continue;
        const std::string_view locale = value;
        const bool chinese = locale.rfind("zh_CN", 0) == 0 || locale.rfind("zh-Hans", 0) == 0;
        return chinese ? kLangChineseSimplified : kLangEnglishUS;
    }
    return kLangEnglishUS;
}
