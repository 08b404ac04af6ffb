#pragma once
#include <cstdint>
#include <string>

#include "texts/UiLanguage.h"

// The tool's localized texts. Each exists twice in the string table: the
// Chinese one at ChineseTextBase + index, the English one at
// EnglishTextBase + index.
inline constexpr int ChineseTextBase = 129;
inline constexpr int EnglishTextBase = 238;

// Text indices.
inline constexpr int TextFileType = 3;
inline constexpr int TextUpgraded = 4;
inline constexpr int TextTitle = 6;
inline constexpr int TextUpdateButton = 12;
inline constexpr int TextWiredSteps = 14;
inline constexpr int TextCurrentIs = 15;
inline constexpr int TextFirmwareVersion = 18;
inline constexpr int TextWirelessSteps = 19;
// Texts of our own, for what the tool refuses or gives up on.
inline constexpr int TextFileTooShortForHeader = 40;  // no arguments
inline constexpr int TextFileTooShortForImage = 41;   // %u announced bytes, %llu file bytes
inline constexpr int TextFileReadFailed = 42;         // no arguments
inline constexpr int TextEraseRefused = 43;           // %x block address
inline constexpr int TextDeviceNotBack = 44;          // no arguments
inline constexpr int TextChunkRefused = 45;           // %x chunk address, %u times
inline constexpr int TextStartFailed = 46;            // no arguments
// Texts for what a real machine does around an update.
inline constexpr int TextStopUpdateQuestion = 50;     // no arguments
inline constexpr int TextInterruptQuestion = 51;      // %u seconds
inline constexpr int TextFileHeld = 52;               // no arguments
inline constexpr int TextFileOpenFailed = 53;         // %s reason
inline constexpr int TextShutdownBlocked = 54;        // no arguments
// The result of an update and the dialog's status line, in both languages.
inline constexpr int TextUpdateSucceeded = 60;        // no arguments
inline constexpr int TextUpdateFailed = 61;           // %x reported version, %x file's version
inline constexpr int TextBeginRefused = 62;           // no arguments
inline constexpr int TextStageComparing = 63;         // %s device
inline constexpr int TextStageErasing = 64;           // %s device
inline constexpr int TextStageWriting = 65;           // %s device
inline constexpr int TextStageVerifying = 66;         // no arguments
inline constexpr int TextStageRestarting = 67;        // %s device
inline constexpr int TextTheKeyboard = 68;            // the device in a status line
inline constexpr int TextTheDongle = 69;
inline constexpr int TextWritesInto = 70;             // %s what, the confirmation's second line
inline constexpr int TextKeyboardOnCable = 71;
inline constexpr int TextKeyboardThroughDongle = 72;
inline constexpr int TextDongleItself = 73;
inline constexpr int TextStatusPercent = 74;          // %s stage words, %d percent
inline constexpr int TextNotAFirmwareFile = 75;       // the first line of a refused file's box
// Why the update button is disabled, for a screen reader; the bar's name.
inline constexpr int TextNothingOnCable = 76;
inline constexpr int TextDongleDoesNotSeeKeyboard = 77;
inline constexpr int TextUpdateRunning = 78;
inline constexpr int TextProgressName = 79;
// The maker's catalogue, in the dialog's status line and its second button.
inline constexpr int TextKeyboardFirmwareOffered = 90;  // %s the release's version, %s the device's
inline constexpr int TextDongleFirmwareOffered = 91;    // %s the release's version, %s the device's
inline constexpr int TextUpdateToOffered = 92;          // %s the release's version
// Signatures and the administrator's policy.
inline constexpr int TextSignatureBad = 80;       // no arguments
inline constexpr int TextSignatureRequired = 81;  // no arguments
inline constexpr int TextSignedBy = 82;           // %s the trusted comment
inline constexpr int TextWirelessRefused = 83;    // no arguments
inline constexpr int TextSignatureUncheckable = 84;  // no arguments
inline constexpr int TextSignatureUnreadable = 85;  // %s the signature file and why
// A device unplugged during an update.
inline constexpr int TextUnpluggedDuringUpdate = 86;  // %s the device (TextTheKeyboard or TextTheDongle)
inline constexpr int TextUnpluggedNotBack = 87;       // %s the device, %s the keyboard or the dongle again
// Several devices in one update: what the confirmation's second line names
// (after TextWritesInto), and the status line's count.
inline constexpr int TextKeyboardsOnCables = 93;       // %u how many, %s their addresses
inline constexpr int TextKeyboardsThroughDongles = 94; // %u how many, %s the dongles' addresses
inline constexpr int TextDonglesThemselves = 95;       // %u how many, %s their addresses
inline constexpr int TextAddressSeparator = 96;        // between two addresses
inline constexpr int TextDevicesDone = 97;             // %u done, %u in all
// A device another update (another window, the command line) is writing
// into: refused, with what it is and its address.
inline constexpr int TextAnotherUpdateWriting = 98;  // %s TextBusyKeyboard... , %s its address
inline constexpr int TextBusyKeyboard = 99;
inline constexpr int TextBusyKeyboardThroughDongle = 100;
inline constexpr int TextBusyDongle = 101;

// The string with this resource ID; empty when there is none.
std::string TextById(int resourceId);

// The text of `index` in the language `uiLanguage` names: Chinese for
// exactly 0x0804, English otherwise.
std::string LoadText(std::uint16_t uiLanguage, int index);

// The radio captions that replace the template's Chinese ones in English.
inline constexpr const char* WiredRadioEnglish = "Update the keyboard/dongle over wired";
inline constexpr const char* WirelessRadioEnglish = "Update the keyboard wirelessly";

// The same in both languages, like the request's other checks of a file:
// %u the announced image bytes, %u the most any keyboard's firmware has.
inline constexpr const char* FileTooLargeText =
    "The firmware file is too large: its header announces an image of %u bytes, more than any keyboard's "
    "firmware (%u bytes at most).\n";
