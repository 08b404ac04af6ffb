#include "records/PrivateFiles.h"

#include <windows.h>

#include "hid/win32/SystemErrorText.h"
#include "records/win32/WideFileCalls.h"

namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(WidePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Makes the folder at `path` and the parents it lacks; the system's error
// when it cannot, ERROR_SUCCESS when the folder is there.
DWORD MakeFolder(const std::string& path)
{
    if (IsFolder(path)) return ERROR_SUCCESS;
    const std::size_t cut = path.find_last_of("\\/");
    // The parent, unless `path` is a drive's or a share's root ("C:", "\\server").
    if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':' && path[cut - 1] != '\\' && path[cut - 1] != '/') {
        const DWORD parentFailure = MakeFolder(path.substr(0, cut));
        if (parentFailure != ERROR_SUCCESS) return parentFailure;
    }
    if (::CreateDirectoryW(WidePath(path).c_str(), nullptr)) return ERROR_SUCCESS;
    const DWORD failure = ::GetLastError();
    if (failure != ERROR_ALREADY_EXISTS) return failure;
    return IsFolder(path) ? ERROR_SUCCESS : ERROR_DIRECTORY;  // a file is in the way
}

}  // namespace

PrivateFile::~PrivateFile()
{
    if (IsOpen()) ::CloseHandle(Handle(handle_));
}

bool PrivateFile::Create(const std::string& path, std::string& error)
{
    // CREATE_NEW fails on anything at the name; a reparse point there is
    // not followed. Not shared: no other program reads a record half made.
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot make " + path + ": " + SystemErrorText(::GetLastError());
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
            error = SystemErrorText(::GetLastError());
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
        error = SystemErrorText(flushed ? ::GetLastError() : flushError);
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string& error)
{
    // Under the local application data folder, which is the user's alone:
    // a folder made there inherits that.
    const DWORD failure = MakeFolder(path);
    if (failure != ERROR_SUCCESS) {
        error = "cannot make " + path + ": " + SystemErrorText(failure);
        return false;
    }
    return true;
}

MoveResult MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& error)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveResult::Moved;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS) return MoveResult::NameTaken;
    // A virus scanner or an indexer that opened the new file for a moment.
    const bool held =
        failure == ERROR_SHARING_VIOLATION || failure == ERROR_ACCESS_DENIED || failure == ERROR_LOCK_VIOLATION;
    error = "cannot write " + to + ": " + SystemErrorText(failure);
    return held ? MoveResult::Held : MoveResult::Failed;
}

bool BeingWritten(const std::string& path)
{
    // A PrivateFile is open without sharing: any other open of it fails so.
    const HANDLE file = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(WidePath(path).c_str()) != 0; }
