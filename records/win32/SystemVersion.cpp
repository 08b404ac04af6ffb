/*
 * Builds a text such as "Windows 10.0.19045" from the running system's version numbers, or plain
 * "Windows" when they cannot be read.
 */
#include <windows.h>

#include <string>

#include "records/SystemVersion.h"

std::string ThisSystemVersion()
{
    // GetVersionEx answers as the manifest allows; ntdll's RtlGetVersion
    // tells the build that runs.
    using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);
    // ntdll is loaded in every Windows process, so its handle is only looked up and needs no
    // release.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return "Windows";
    const auto call = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (call == nullptr || call(&info) != 0) return "Windows";
    return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber);
}
