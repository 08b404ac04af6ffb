/*
 * Finds the running program's directory and loads corvane-update.exe from there as data, without
 * running its code.
 */
#include "tests/win32ui/ShippedResources.h"

#include <vector>

std::wstring ProgramDirectory()
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

HMODULE ShippedResources()
{
    // Loaded at the first call and kept; a failed load stays null for later calls.
    static const HMODULE module = ::LoadLibraryExW((ProgramDirectory() + L"corvane-update.exe").c_str(), nullptr,
                                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}
