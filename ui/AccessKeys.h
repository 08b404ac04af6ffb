#pragma once
#include <string>

#include "ui/DialogControls.h"

// The letter that Alt presses a control with, the same in both languages:
// U for the update button, W for the wired radio, L for the wireless one;
// 0 for controls without one.
char AccessKeyOf(ControlHandle control);

// `text` as the control shows it with its access key marked by '&' (any '&'
// of its own doubled): before the key's letter in the text, preferring the
// start of a word ("&USB Update", "over &wired"), or as "(&U)" after a text
// without the letter, as Chinese dialogs do ("无线更新键盘(&L)"). Texts of
// controls without an access key come back as they are.
std::string WithAccessKey(ControlHandle control, const std::string& text);
