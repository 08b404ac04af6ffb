/*
 * Builds the tool's identity for Windows from its version, a fixed system name and the system
 * version.
 */
#include "records/SystemVersion.h"
#include "records/UpdateRecording.h"

ToolIdentity ThisTool() { return {CORVANE_VERSION, "windows", ThisSystemVersion()}; }
