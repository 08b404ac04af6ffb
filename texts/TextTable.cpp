/*
 * Looks up the wording of one message in Chinese or English and hands it back as a string of its
 * own. Both public functions end in one read-only table keyed by language-neutral index: LoadText
 * turns a language and an index into a resource ID, and TextById splits that ID back into a
 * language and an index. Any ID or index the table lacks gives an empty string, not an error. Many
 * entries are printf-style formats and come back with their placeholders unfilled, so the caller
 * must supply the arguments.
 */
#include "texts/TextTable.h"

#include <map>

namespace {

// One message in both languages. The table fills it by position, Chinese first and English second,
// and both have the same type, so a swapped pair would still compile and show the wrong language.
// Where the text takes arguments, both wordings must hold the same conversions in the same order,
// because the caller formats either one with the same argument list: TextFileTooShortForImage has
// %u and then %llu in both.
struct Entry {
    // Points at a string literal, which lives as long as the program, so nothing here is freed. It
    // must not be null, because TextById builds a std::string straight from it.
    const char* chinese;
    // Follows the same rules as the Chinese pointer. Line ends and outer spaces belong to the text
    // and can differ between the two languages: the Chinese TextUpdateSucceeded begins with a
    // space, the English one does not.
    const char* english;
};

// Gives access to the one shared table. Keeping it inside a function means it is built on the
// first lookup, so a lookup made while other globals are still being initialized also finds it
// complete.
const std::map<int, Entry>& Table()
{
    // The language guarantees that this initialization runs once even if several threads arrive
    // together, and the const map is only read afterwards. If two entries had the same index,
    // std::map would keep the first and silently drop the second, so a new text needs an unused
    // number in the header. Order does not matter: the entries are grouped by subject and the map
    // sorts them by key.
    static const std::map<int, Entry> table = {
        {TextFileType, {"固件文件", "File type"}},
        {TextUpgraded, {"升级成功。", "Firmware upgraded!"}},
        {TextTitle, {"Corvane Keyboard Update v1.00", "Corvane Keyboard Update v1.00"}},
        {TextUpdateButton, {"USB 升级", "USB Update"}},
        {TextWiredSteps,
         {"1.升级键盘:将模式开关移动到 OFF, 插入 USB。\r\n\r\n2.升级接收器: 接收器插入PC\r\n\r\n"
          "3.点击 \"USB 升级\" 按钮，选择升级文件\r\n\r\n4.若选择有线升级，请单独升级键盘和接收器，一次只升级一个。",
          "1. Update the keyboard: turn the mode switch to OFF position and connect it via USB cable.\r\n\r\n"
          "2. Update the 2.4G dongle: connect it to the USB port of your PC.\r\n\r\n"
          "3. Click on the \"Update\" button and select the file to proceed.\r\n\r\n"
          "4. Pls update the keyboard and dongle individually if you select \"update over wired\", "
          "this tool can only update one device at a time. "}},
        {TextCurrentIs, {"当前版本为", "and current is"}},
        {TextFirmwareVersion, {"固件版本: ", "Firmware Version: "}},
        {TextWirelessSteps,
         {"1.将模式开关移动到 2.4 ，接收器插入 USB。\r\n\r\n2.点击 \"USB 升级\" 按钮，选择升级文件。",
          "1. Turn the mode switch to 2.4g position and connect the dongle.\r\n\r\n"
          "2. Click on the \"Update\" button and select the file to proceed."}},
        {TextFileTooShortForHeader,
         {"固件文件已损坏：文件不足 28 字节，容不下文件头。\n",
          "The firmware file is damaged: it is shorter than its 28-byte header.\n"}},
        {TextFileTooShortForImage,
         {"固件文件不完整：文件头声明映像为 %u 字节，文件只有 %llu 字节。\n",
          "The firmware file is incomplete: its header announces an image of %u bytes, "
          "but the file holds only %llu bytes.\n"}},
        {TextFileReadFailed,
         {"更新过程中无法读取固件文件（已被移动、锁定或截短），更新已停止。\n",
          "The firmware file could not be read during the update (moved, locked or shortened). "
          "The update was stopped.\n"}},
        {TextEraseRefused,
         {"设备多次拒绝擦除地址 0x%x 处的块，更新已停止。\n",
          "The device kept refusing to erase the block at 0x%x. The update was stopped.\n"}},
        {TextDeviceNotBack,
         {"设备重启后 60 秒内没有重新连接。\n",
          "The device did not come back within 60 seconds after its restart.\n"}},
        {TextChunkRefused,
         {"设备拒绝了地址 0x%x 处的数据，已重试 %u 次，更新已停止。\n",
          "The device refused the data at 0x%x %u times in a row. The update was stopped.\n"}},
        {TextStartFailed,
         {"无法启动更新。\n", "The update could not be started.\n"}},
        // What a real machine does around an update: stray keys, Ctrl+C,
        // other programs holding the file, shut-downs.
        {TextStopUpdateQuestion,
         {"正在写入固件。如果现在停止，在再次运行更新之前键盘可能无法使用。\n\n要停止更新吗？",
          "The firmware is being written. If you stop now, the keyboard may not work until the update "
          "is run again.\n\nStop the update?"}},
        {TextInterruptQuestion,
         {"正在写入固件。如果现在停止，在再次运行更新之前键盘可能无法使用。要停止更新，请在 %u 秒内再按一次 Ctrl+C。\n",
          "The firmware is being written. If you stop now, the keyboard may not work until the update "
          "is run again. To stop the update, press Ctrl+C again within %u seconds.\n"}},
        {TextFileHeld,
         {"另一个程序正在使用该固件文件，无法打开。请关闭该程序后重试。未向设备写入任何内容。\n",
          "Another program has the firmware file open, so it cannot be read. Close that program and "
          "try again. Nothing was written to the device.\n"}},
        {TextFileOpenFailed,
         {"无法打开固件文件：%s。未向设备写入任何内容。\n",
          "The firmware file could not be opened: %s. Nothing was written to the device.\n"}},
        {TextShutdownBlocked,
         {"正在更新键盘固件：请勿关机", "Updating the keyboard's firmware: do not turn off"}},
        // Texts of the result and the status line (60-79). The Chinese
        // result texts are the ones the tool has always shown.
        {TextUpdateSucceeded, {" 更新成功 \n", "Update succeeded.\n"}},
        {TextUpdateFailed,
         {" 更新失败 :%x -- %x \n", "Update failed: the device reports version %x, the file has %x.\n"}},
        {TextBeginRefused, {"初始化错误", "The device did not accept the start of the update."}},
        {TextStageComparing, {"正在将%s中的固件与文件比较", "Comparing the %s's firmware with the file"}},
        {TextStageErasing, {"正在擦除，请勿拔下%s", "Erasing: do not unplug the %s"}},
        {TextStageWriting, {"正在写入，请勿拔下%s", "Writing: do not unplug the %s"}},
        {TextStageVerifying, {"正在校验写入的内容", "Verifying what was written"}},
        {TextStageRestarting, {"正在重启%s，等待其重新连接", "Restarting the %s and waiting for it"}},
        {TextTheKeyboard, {"键盘", "keyboard"}},
        {TextTheDongle, {"接收器", "dongle"}},
        {TextWritesInto, {"将写入：%s\n", "This writes into %s.\n"}},
        {TextKeyboardOnCable, {"键盘（通过 USB 线）", "the keyboard, on its USB cable"}},
        {TextKeyboardThroughDongle, {"键盘（通过接收器）", "the keyboard, through the dongle"}},
        {TextDongleItself, {"接收器", "the dongle"}},
        {TextStatusPercent, {"%s  %d%%", "%s  %d %%"}},
        {TextNotAFirmwareFile, {"这不是此键盘的固件文件。\n", "This is not a firmware file for this keyboard.\n"}},
        {TextNothingOnCable,
         {"USB 线上没有找到键盘或接收器。", "No keyboard or dongle was found on the USB cable."}},
        {TextDongleDoesNotSeeKeyboard,
         {"接收器找不到键盘：请将键盘的模式开关移动到 2.4。",
          "The dongle does not see the keyboard: turn the keyboard's mode switch to 2.4."}},
        {TextUpdateRunning, {"正在更新，请等待更新结束。", "An update is running; wait for it to end."}},
        {TextProgressName, {"更新进度", "Update progress"}},
        // The maker's catalogue: the dialog's status line and second button.
        {TextKeyboardFirmwareOffered,
         {"键盘有新固件 %s 可用（当前为 %s）。", "Firmware %s is available for your keyboard (you have %s)."}},
        {TextDongleFirmwareOffered,
         {"接收器有新固件 %s 可用（当前为 %s）。", "Firmware %s is available for your dongle (you have %s)."}},
        {TextUpdateToOffered, {"更新到 %s", "Update to %s"}},
        // Signatures and the administrator's policy.
        {TextSignatureBad,
         {"固件文件与其签名不符：文件在签名后被改动过，或者签名属于另一个文件或已损坏。"
          "没有向设备写入任何内容。请从制造商处重新获取该文件。\n",
          "The firmware file does not match its signature: it was changed after it was signed, or the "
          "signature belongs to another file or is damaged. Nothing was written to the device. "
          "Get the file again from its maker.\n"}},
        {TextSignatureRequired,
         {"管理员只允许写入受信任制造商签名的固件，而此文件没有受信任密钥的签名。没有向设备写入任何内容。"
          "请向管理员索取已签名的固件文件，或请管理员添加制造商的公钥。\n",
          "Your administrator allows only firmware signed by a trusted maker, and this file is not signed "
          "by a trusted key. Nothing was written to the device. Ask your administrator for a signed "
          "firmware file, or to add the maker's public key.\n"}},
        {TextSignatureUncheckable,
         {"此固件文件的签名采用 minisign 的旧格式（-l），本工具只能校验不超过 65,000 字节的文件的这种签名，"
          "而此文件更大，因此无法校验其签名。没有向设备写入任何内容。请向制造商索取 minisign 默认格式的签名。\n",
          "This firmware file's signature is in minisign's legacy form (-l), which this tool checks only for "
          "files of up to 65,000 bytes, and this file is larger: its signature cannot be checked. Nothing was "
          "written to the device. Ask the maker for a signature in minisign's default form.\n"}},
        {TextSignedBy, {"签名者：%s\n", "Signed by: %s\n"}},
        {TextWirelessRefused,
         {"管理员不允许无线更新。请用数据线连接键盘并选择有线连接，或联系管理员。\n",
          "Your administrator does not allow wireless updates. Connect the keyboard with its cable and "
          "choose the wired connection, or ask your administrator.\n"}},
        {TextSignatureUnreadable,
         {"无法读取固件文件的签名：%s。没有向设备写入任何内容。请从制造商处重新获取该文件及其签名。\n",
          "The firmware file's signature could not be read: %s. Nothing was written to the device. "
          "Get the file and its signature again from its maker.\n"}},
        // A cable pulled while the firmware was being written.
        {TextUnpluggedDuringUpdate,
         {"%s在更新过程中被拔出。请重新插入：更新将继续。",
          "The %s was unplugged during the update. Plug it in again: the update goes on."}},
        {TextUnpluggedNotBack,
         {"%s在 10 分钟内没有重新插入，更新已停止。在再次运行更新之前%s可能无法使用。\n",
          "The %s was not plugged in again within 10 minutes. The update was stopped: the %s may not work "
          "until the update is run again.\n"}},
        // Several devices in one update.
        {TextKeyboardsOnCables, {"%u 个键盘（通过 USB 线）：%s", "%u keyboards on their USB cables: %s"}},
        {TextKeyboardsThroughDongles,
         {"%u 个键盘（通过接收器）：%s", "%u keyboards through their dongles: %s"}},
        {TextDonglesThemselves, {"%u 个接收器：%s", "%u dongles: %s"}},
        {TextAddressSeparator, {"、", ", "}},
        {TextDevicesDone, {"已完成 %u / %u 个设备", "%u of %u devices done"}},
        {TextAnotherUpdateWriting,
         {"另一个更新正在写入%s（%s）；本次未写入任何内容。请等它结束后再试",
          "another update is writing into the %s at %s; nothing was written by this one. Wait for it to end, "
          "then try again"}},
        {TextBusyKeyboard, {"键盘", "keyboard"}},
        {TextBusyKeyboardThroughDongle, {"通过接收器连接的键盘", "keyboard through the dongle"}},
        {TextBusyDongle, {"接收器", "dongle"}},
    };
    return table;
}

}  // namespace

// The ID alone carries the language. With the bases 129 and 238, ID 141 is index 12 in Chinese and
// ID 250 is the same index 12 in English.
std::string TextById(int resourceId)
{
    // Everything below 238 counts as Chinese, which leaves that range room for indices 0 to 108. A
    // text with index 109 or more would have its Chinese ID land in the English range: 129 + 112 =
    // 241 would be read as English index 3, "File type". The highest index in use is 101.
    const bool chinese = resourceId < EnglishTextBase;
    // An ID below 129 gives a negative index. No entry has one, so such an ID needs no check of
    // its own.
    const int index = resourceId - (chinese ? ChineseTextBase : EnglishTextBase);
    auto it = Table().find(index);
    // The indices have gaps, for example between 19 and 40, so an ID inside a language's range can
    // still have no text. Using find instead of operator[] also keeps the table const and free of
    // entries made by a lookup.
    if (it == Table().end()) return {};
    // The chosen literal is copied into the returned string, so the caller may change or keep it
    // without touching the table.
    return chinese ? it->second.chinese : it->second.english;
}

// Goes through TextById so that both ways of asking share one table and one rule for unknown
// texts.
std::string LoadText(std::uint16_t uiLanguage, int index)
{
    // The whole language identifier is compared, not just its primary part, so another Chinese
    // variant such as 0x0404 gets English, as does 0.
    const int base = uiLanguage == kLangChineseSimplified ? ChineseTextBase : EnglishTextBase;
    // The index is not checked here, and a value outside the table's range can cross into the
    // other language: -97 with the English base is 141, the Chinese update button. Callers should
    // pass the header's Text constants.
    return TextById(base + index);
}
