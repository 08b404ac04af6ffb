// Resource and control IDs of corvane-update.exe. The resource compiler
// reads this file as well as the C++ compiler.
#pragma once

#define IDD_UPDATE_DIALOG 102
#define IDI_APP_ICON 152

#ifdef RC_INVOKED
// The resource compiler reads no C++: template 102 gets the dialog logic's
// control IDs (ui/DialogControls.h) under the same names, as plain numbers.
// ResourcesTest reads them back from the shipped template.
#define IDC_PROGRESS 1003
#define IDC_UPDATE 1007
#define IDC_STEPS 1008
#define IDC_STATUS 1009
#define IDC_UPDATE_OFFERED 1010
#define IDC_WIRED 1012
#define IDC_WIRELESS 1013
#define IDC_RESULT -1
#else
#include "ui/DialogControls.h"
#endif
