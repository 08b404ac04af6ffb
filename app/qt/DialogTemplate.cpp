#include "app/qt/DialogTemplate.h"

// The result note overlaps the wired radio; it stays hidden. The radios are
// one tab stop (RouteRadioKeys keeps it on the checked one). The status
// line is ours, below everything else, where the template had no control.
// So is the button of the catalogue's offer: hidden until there is one, it
// then takes the right half of the update button's place (UpdateDialog).
const std::array<ControlTemplate, 8> DialogTemplate::controls = {{
    {ControlKind::ProgressBar, IDC_PROGRESS, "", {7, 7, 297, 14}, false},
    {ControlKind::PushButton, IDC_UPDATE, "USB_Update", {7, 123, 297, 22}, true},
    {ControlKind::PushButton, IDC_UPDATE_OFFERED, "", {158, 123, 146, 22}, true},
    {ControlKind::CentredText, IDC_RESULT, "Firmware upgraded!", {59, 109, 85, 12}, false},
    {ControlKind::LeftText, IDC_STEPS, "静态", {7, 25, 297, 79}, false},
    {ControlKind::AutoRadioButton, IDC_WIRED, "有线更新接收器/键盘", {7, 109, 161, 10}, true},
    {ControlKind::AutoRadioButton, IDC_WIRELESS, "无线更新键盘", {171, 109, 133, 10}, false},
    {ControlKind::LeftText, IDC_STATUS, "", {7, 150, 297, 10}, false},
}};
