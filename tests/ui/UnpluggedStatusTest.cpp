// The status line while an update waits for a pulled cable: the device on
// the cable is named (the dongle also when the keyboard is written through
// it), in both languages, without a percent, since nothing moves.
#include <gtest/gtest.h>

#include "texts/UiLanguage.h"
#include "ui/StatusTexts.h"

TEST(UnpluggedStatus, NamesTheDeviceOnTheCable)
{
    const struct {
        std::uint16_t language;
        UpdateTarget target;
        const char* text;
    } cases[] = {
        {kLangEnglishUS, UpdateTarget::KeyboardOnCable,
         "The keyboard was unplugged during the update. Plug it in again: the update goes on."},
        {kLangEnglishUS, UpdateTarget::Dongle,
         "The dongle was unplugged during the update. Plug it in again: the update goes on."},
        {kLangEnglishUS, UpdateTarget::KeyboardThroughDongle,
         "The dongle was unplugged during the update. Plug it in again: the update goes on."},
        {kLangChineseSimplified, UpdateTarget::KeyboardOnCable, "键盘在更新过程中被拔出。请重新插入：更新将继续。"},
        {kLangChineseSimplified, UpdateTarget::Dongle, "接收器在更新过程中被拔出。请重新插入：更新将继续。"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusText(c.language, UpdateStage::Unplugged, 40, c.target), c.text);
}
