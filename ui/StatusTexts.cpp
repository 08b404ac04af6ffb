/*
 * Builds the sentences shown about an update by filling templates from the text table. The
 * functions keep no state: each picks text numbers by stage or target, loads them in the caller's
 * language and formats them. StatusText adds a percentage to the words of StageWords, and both
 * leave the unplugged stage to UnpluggedText. The lines about targets start from the keyboard
 * wording and switch for the dongle or a keyboard reached through it.
 */
#include "ui/StatusTexts.h"

#include "engine/VersionTexts.h"
#include "texts/TextTable.h"

std::string StageWords(std::uint16_t uiLanguage, UpdateStage stage, UpdateTarget target)
{
    const std::string device =
        LoadText(uiLanguage, target == UpdateTarget::Dongle ? TextTheDongle : TextTheKeyboard);
    const auto with = [&](int index) { return Format(LoadText(uiLanguage, index).c_str(), device.c_str()); };
    switch (stage) {
    case UpdateStage::Comparing: return with(TextStageComparing);
    case UpdateStage::Erasing: return with(TextStageErasing);
    case UpdateStage::Writing: return with(TextStageWriting);
    // Returned as loaded: no device name is filled in, so a placeholder in this text would be
    // shown raw.
    case UpdateStage::Verifying: return LoadText(uiLanguage, TextStageVerifying);
    case UpdateStage::Restarting: return with(TextStageRestarting);
    case UpdateStage::Unplugged: return UnpluggedText(uiLanguage, target);
    }
    // Reached only by a stage value outside the cases above; the words are then empty.
    return {};
}

std::string UnpluggedText(std::uint16_t uiLanguage, UpdateTarget target)
{
    // Chosen by what is on the cable, not by what is being written, because that is the device the
    // user has to plug in again.
    const std::string device =
        LoadText(uiLanguage, CableDeviceIsDongle(target) ? TextTheDongle : TextTheKeyboard);
    return Format(LoadText(uiLanguage, TextUnpluggedDuringUpdate).c_str(), device.c_str());
}

std::string StatusText(std::uint16_t uiLanguage, UpdateStage stage, int percent, UpdateTarget target)
{
    // Nothing moves while the update waits for the cable: the words alone.
    if (stage == UpdateStage::Unplugged) return UnpluggedText(uiLanguage, target);
    return Format(LoadText(uiLanguage, TextStatusPercent).c_str(), StageWords(uiLanguage, stage, target).c_str(),
                  percent);
}

std::string TargetLine(std::uint16_t uiLanguage, UpdateTarget target)
{
    int what = TextKeyboardOnCable;
    if (target == UpdateTarget::KeyboardThroughDongle) what = TextKeyboardThroughDongle;
    if (target == UpdateTarget::Dongle) what = TextDongleItself;
    return Format(LoadText(uiLanguage, TextWritesInto).c_str(), LoadText(uiLanguage, what).c_str());
}

std::string SeveralTargetsLine(std::uint16_t uiLanguage, UpdateTarget target, const std::vector<std::string>& addresses)
{
    int what = TextKeyboardsOnCables;
    if (target == UpdateTarget::KeyboardThroughDongle) what = TextKeyboardsThroughDongles;
    if (target == UpdateTarget::Dongle) what = TextDonglesThemselves;
    std::string joined;
    // No separator is added while joined is still empty, so "1-4.1" and "1-4.2" get one between
    // them and none in front.
    for (const std::string& address : addresses)
        joined += (joined.empty() ? "" : LoadText(uiLanguage, TextAddressSeparator)) + address;
    const std::string many = Format(LoadText(uiLanguage, what).c_str(), static_cast<unsigned>(addresses.size()),
                                    joined.c_str());
    // Formatted in two steps: the count and the addresses go into the phrase for the target, then
    // that phrase goes into the same outer text TargetLine uses.
    return Format(LoadText(uiLanguage, TextWritesInto).c_str(), many.c_str());
}

std::string AnotherUpdateWritingText(std::uint16_t uiLanguage, UpdateTarget target, const std::string& address)
{
    // A target that matches neither test below keeps this plain keyboard wording.
    int what = TextBusyKeyboard;
    if (target == UpdateTarget::KeyboardThroughDongle) what = TextBusyKeyboardThroughDongle;
    if (target == UpdateTarget::Dongle) what = TextBusyDongle;
    return Format(LoadText(uiLanguage, TextAnotherUpdateWriting).c_str(), LoadText(uiLanguage, what).c_str(),
                  address.c_str());
}
