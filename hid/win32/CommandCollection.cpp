/*
 * Compares the report lengths the collection declares with the command length, and lets unreadable
 * capabilities pass.
 */
#include "hid/win32/CommandCollection.h"

bool CarriesCommandReports(Win32HidCalls& calls, HANDLE device)
{
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!calls.HidD_GetPreparsedData(device, &preparsed)) return true;
    HIDP_CAPS caps{};
    const bool read = calls.HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS;
    // Both verdicts come after this release; caps is a separate copy.
    calls.HidD_FreePreparsedData(preparsed);
    return !read || (caps.InputReportByteLength == kCommandReportBytes && caps.OutputReportByteLength == kCommandReportBytes);
}
