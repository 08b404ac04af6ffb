/*
 * Checks that the dialog shows its texts in the language of the locale and that the route radios
 * change the instructions. The locale is set before the harness is built, and the captions are
 * then read back from the live widgets. Instruction texts are compared with the string table by
 * id, after their line ends are converted as for display.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "DialogHarness.h"
#include "texts/TextTable.h"

namespace {

struct LanguageCase {
    const char* lang;
    const char* button;
    const char* wiredRadio;
    const char* wirelessRadio;
    const char* resultNote;
    int stepsTextId;  // the instruction text in the string table
};

void PrintTo(const LanguageCase& c, std::ostream* out) { *out << c.lang; }

class DialogTexts : public ::testing::TestWithParam<LanguageCase> {};

// The dialog's static texts break lines at "\r\n", shown as line breaks.
QString Shown(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }

// text() returns captions with the '&' that marks the access key, so the expected strings carry it
// too.
TEST_P(DialogTexts, ShowTheUsersLanguage)
{
    const LanguageCase& c = GetParam();
    UseLocale(c.lang);
    DialogHarness dialog;
    dialog.Start();

    EXPECT_EQ(dialog.Window().windowTitle(), QString("Corvane Keyboard Update v1.00"));
    EXPECT_EQ(dialog.UpdateButton()->text(), QString(c.button));
    EXPECT_EQ(dialog.Wired()->text(), QString(c.wiredRadio));
    EXPECT_EQ(dialog.Wireless()->text(), QString(c.wirelessRadio));
    EXPECT_EQ(dialog.ResultNote()->text(), QString(c.resultNote));
    const QString steps = dialog.Steps()->text();
    EXPECT_EQ(steps, Shown(TextById(c.stepsTextId)));
    // Stated apart from the comparison above, which would also pass if both sides kept a stray
    // carriage return.
    EXPECT_FALSE(steps.contains('\r'));
    EXPECT_TRUE(steps.contains("\n\n2.")) << "an empty line between the numbered steps";
}

// Chinese instructions start from id 129 and English ones from 238, so the wired text is 143 or
// 252. zh_TW expects the English texts. The test name keeps five characters, such as "zh_CN",
// because gtest does not accept '-' or '.' in names.
INSTANTIATE_TEST_SUITE_P(
    Languages, DialogTexts,
    ::testing::Values(
        // Chinese keeps the template's radio captions. Each button shows
        // its access key: U, W and L in both languages.
        LanguageCase{"zh_CN.UTF-8", "&USB 升级", "有线更新接收器/键盘(&W)", "无线更新键盘(&L)", "升级成功。",
                     129 + 14},
        LanguageCase{"en_US.UTF-8", "&USB Update", "Update the keyboard/dongle over &wired",
                     "Update the keyboard wire&lessly", "Firmware upgraded!", 238 + 14},
        LanguageCase{"zh_TW.UTF-8", "&USB Update", "Update the keyboard/dongle over &wired",
                     "Update the keyboard wire&lessly", "Firmware upgraded!", 238 + 14}),
    [](const auto& param) { return std::string(param.param.lang).substr(0, 5); });

TEST(DialogTexts, TheRouteRadiosSwitchTheInstructionText)
{
    UseLocale("en_US.UTF-8");
    DialogHarness dialog;
    dialog.Start();

    // click() emits clicked as a user's press does; setChecked() would only change the state.
    dialog.Wireless()->click();
    EXPECT_EQ(dialog.Steps()->text(), Shown(TextById(238 + 19)));
    dialog.Wired()->click();
    EXPECT_EQ(dialog.Steps()->text(), Shown(TextById(238 + 14)));
}

}  // namespace
