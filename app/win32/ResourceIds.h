// Resource and control IDs of corvane-update.exe. Plain macros: the
// resource compiler reads this file as well as the C++ compiler.
#pragma once

#define IDD_UPDATE_DIALOG 102
#define IDI_APP_ICON 152

#define IDC_PROGRESS_BAR 1003
#define IDC_UPDATE_BUTTON 1007
#define IDC_STEPS_TEXT 1008
#define IDC_WIRED_RADIO 1012
#define IDC_WIRELESS_RADIO 1013
#define IDC_RESULT_NOTE -1
#define IDC_STATUS_TEXT 1009
