/*
 * Runs UiLanguageOf over a table of locale variables and compares the language it picks. Each row
 * becomes a test of its own, and PrintTo names its variables when it fails.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "ui/LocaleLanguage.h"

namespace {

// The variables stand in the order LC_ALL, LC_MESSAGES, LANG; a null pointer means unset.
struct LocaleCase {
    LocaleVariables variables;
    std::uint16_t language;
};

// GoogleTest finds this by argument lookup. Null needs its own text, because streaming a null char
// pointer is undefined.
void PrintTo(const LocaleCase& c, std::ostream* out)
{
    for (const char* value : {c.variables.lcAll, c.variables.lcMessages, c.variables.lang})
        *out << (value ? value : "(unset)") << " ";
}

class LocaleLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleLanguage, PicksTheFirstSetVariableAndOnlySimplifiedChinese)
{
    EXPECT_EQ(UiLanguageOf(GetParam().variables), GetParam().language);
}

constexpr std::uint16_t Chinese = 0x0804;
constexpr std::uint16_t English = 0x0409;

// "zh_CNX" shows that starting with "zh_CN" is not enough. "C" in LC_MESSAGES counts as set, so
// the Chinese LANG behind it is not reached.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocaleLanguage,
    ::testing::Values(
        LocaleCase{{nullptr, nullptr, "zh_CN.UTF-8"}, Chinese}, LocaleCase{{nullptr, nullptr, "zh_CN"}, Chinese},
        LocaleCase{{nullptr, nullptr, "zh_CN.GB18030@pinyin"}, Chinese},
        LocaleCase{{nullptr, nullptr, "zh-Hans"}, Chinese}, LocaleCase{{nullptr, nullptr, "zh-Hans-CN"}, Chinese},
        // Traditional Chinese has no texts of its own: it reads English.
        LocaleCase{{nullptr, nullptr, "zh_TW.UTF-8"}, English}, LocaleCase{{nullptr, nullptr, "zh_HK.UTF-8"}, English},
        LocaleCase{{nullptr, nullptr, "zh-Hant"}, English}, LocaleCase{{nullptr, nullptr, "zh_CNX"}, English},
        LocaleCase{{nullptr, nullptr, "C"}, English}, LocaleCase{{nullptr, nullptr, "en_US.UTF-8"}, English},
        LocaleCase{{nullptr, nullptr, nullptr}, English},
        // LC_ALL, then LC_MESSAGES, then LANG; an empty one counts as unset.
        LocaleCase{{"en_US.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8"}, English},
        LocaleCase{{"zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, Chinese},
        LocaleCase{{"", "zh_CN.UTF-8", "en_US.UTF-8"}, Chinese},
        LocaleCase{{nullptr, "C", "zh_CN.UTF-8"}, English}, LocaleCase{{"", "", "zh_CN.UTF-8"}, Chinese}));

}  // namespace
