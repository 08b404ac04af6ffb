#pragma once

// A control of the dialog, addressed by its dialog control ID (the ID is
// the handle); kDialogItself addresses the dialog (its title).
using ControlHandle = int;
inline constexpr ControlHandle kDialogItself = -2;

// Control IDs of the dialog.
inline constexpr ControlHandle IDC_PROGRESS = 1003;
inline constexpr ControlHandle IDC_UPDATE = 1007;
inline constexpr ControlHandle IDC_STEPS = 1008;
inline constexpr ControlHandle IDC_WIRED = 1012;
inline constexpr ControlHandle IDC_WIRELESS = 1013;
inline constexpr ControlHandle IDC_RESULT = -1;
// Ours: the line of status under the bar (what the update does now).
inline constexpr ControlHandle IDC_STATUS = 1009;
// Ours: beside the update button while the maker's catalogue offers newer
// firmware ("Update to 1.07"); hidden otherwise (its text empty).
inline constexpr ControlHandle IDC_UPDATE_OFFERED = 1010;
