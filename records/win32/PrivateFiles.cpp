#include "records/PrivateFiles.h"

#include <windows.h>

#include <filesystem>

#include "system/Utf8Path.h"
#include "system/win32/WideText.h"

namespace {

// The system's own words for `error`, without the line end it adds.
std::string Reason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length == 0 ? "error " + std::to_string(error) : Utf8FromWide(std::wstring_view(text, length));
    if (text != nullptr) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

PrivateFile::~PrivateFile()
{
    if (IsOpen()) ::CloseHandle(Handle(handle_));
}

bool PrivateFile::Create(const std::string& path, std::string& error)
{
    // CREATE_NEW fails on anything at the name; a reparse point there is
    // not followed. Not shared: no other program reads a record half made.
    const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot make " + path + ": " + Reason(::GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool PrivateFile::Write(const void* bytes, std::size_t count, std::string& error)
{
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const DWORD part = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!::WriteFile(Handle(handle_), at, part, &written, nullptr) || written == 0) {
            error = Reason(::GetLastError());
            return false;
        }
        at += written;
        count -= written;
    }
    return true;
}

bool PrivateFile::Close(std::string& error)
{
    if (!IsOpen()) return true;
    const HANDLE file = Handle(handle_);
    handle_ = Closed;
    const bool flushed = ::FlushFileBuffers(file) != 0;
    const DWORD flushError = ::GetLastError();
    const bool closed = ::CloseHandle(file) != 0;
    if (!flushed || !closed) {
        error = Reason(flushed ? ::GetLastError() : flushError);
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string& error)
{
    // Under the local application data folder, which is the user's alone:
    // a folder made there inherits that.
    std::error_code code;
    const std::filesystem::path folder = PathFromUtf8(path);
    std::filesystem::create_directories(folder, code);
    if (code || !std::filesystem::is_directory(folder, code)) {
        error = "cannot make " + path + ": " + (code ? code.message() : Reason(ERROR_DIRECTORY));
        return false;
    }
    return true;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& error)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (::MoveFileExW(WideFromUtf8(from).c_str(), WideFromUtf8(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveResult::Moved;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return MoveResult::NameTaken;
    // A virus scanner or an indexer that opened the new file for a moment.
    const bool held =
        failure == ERROR_SHARING_VIOLATION || failure == ERROR_ACCESS_DENIED || failure == ERROR_LOCK_VIOLATION;
    error = "cannot write " + to + ": " + Reason(failure);
    return held ? MoveResult::Held : MoveResult::Failed;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WideFromUtf8(path).c_str()) != 0; }
