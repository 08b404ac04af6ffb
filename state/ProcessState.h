#pragma once
#include <atomic>
#include <cstdint>

#include "hid/DeviceHandle.h"

// A thread started through the window services; -1 means none.
using ThreadHandle = std::int64_t;
inline constexpr ThreadHandle kNoThread = -1;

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

// The process-wide state shared by the UI thread, the update worker and the
// dongle poll thread without locks: every flag and handle is an atomic.
extern std::atomic<std::int32_t> g_updating;
extern std::atomic<ThreadHandle> g_updateThread;
extern std::atomic<ThreadHandle> g_pollThread;
extern std::atomic<std::uint8_t> g_pollRunning;

// Puts every variable back to its initial value. The program starts so;
// tests call it between cases, with no other thread running.
void ResetProcessState();
