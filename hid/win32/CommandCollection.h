#pragma once
// Windows only: Windows lists one device interface per top-level collection
// of a HID interface ("...&mi_02&col01#...", "...&mi_02&col02#..."), and a
// write must be as long as the collection's output report. Only a
// collection whose reports are as long as ours can carry commands.
#include "hid/win32/Win32HidCalls.h"

// A command report and its reply, report ID included.
inline constexpr USHORT kCommandReportBytes = 64;

// False when the opened interface's collection declares input or output
// reports whose length is not kCommandReportBytes. True when it does, and when its capabilities cannot be read: such
// an interface is judged by its identity alone, as it always was.
bool CarriesCommandReports(Win32HidCalls& calls, HANDLE device);
