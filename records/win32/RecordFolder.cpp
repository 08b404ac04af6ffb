#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "records/RecordStore.h"
#include "system/win32/WideText.h"

std::string DefaultRecordFolder()
{
    PWSTR folder = nullptr;
    if (FAILED(::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) {
        ::CoTaskMemFree(folder);
        return "";
    }
    const std::string path = Utf8FromWide(folder) + "\\corvane-keyboard-update";
    ::CoTaskMemFree(folder);
    return path;
}

std::string DefaultRecordFolderBase() { return ""; }
